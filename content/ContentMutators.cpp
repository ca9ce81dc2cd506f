/*
 * Implements the content mutators, effects attached to a creature: flight, a one-shot heal,
 * poison, proneness to one damage edge, removal of other mutators, and speed. Each Apply either
 * attaches through MvKRNMutator::Apply or destroys itself and returns false; Step and Remove do
 * their own work and then call the base. Flight and poison keep a float (flap phase, tick timer)
 * in the base's 4-byte reserved field by bit copy. String spawn parameters are read in
 * ParseSpawnParams, and OwnerTakeDMG lets a mutator change damage before its creature takes it.
 */
#include "content/ContentMutators.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/MvBin.h"
#include "core/mvRuntime.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/render/MvBillboard.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNDamage.h"

// Shared by every flight: the phase advances mfFlapSpeed per unit of dt, and the bob's amplitude
// is mfFlapMag.
float MUTFlying::mfFlapMag = 16.0f;
float MUTFlying::mfFlapSpeed = 10.0f;

namespace {

// A flying creature's Location().y is raised to at least this in every Step.
const float kFlightHeight = 128.0f;
// SetDmgPerSecond's fallback for non-finite rates; kMaxPoisonRate is its upper bound.
const float kDefaultPoisonRate = 0.1f;
const float kMaxPoisonRate = 1.0e6f;

const MvARGB kWhite(255, 255, 255, 255);

// The general 4-byte field of the object as a float (its bits are saved
// with the object).
float FieldAsFloat(int32_t field) {
  // A memcpy of the bits rather than a numeric conversion, so a float round-trips exactly through
  // the int32 field.
  float value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

int32_t FloatAsField(float value) {
  int32_t field;
  std::memcpy(&field, &value, sizeof field);
  return field;
}

// Gives strtol and strtof a valid C string even for an empty parameter, which then parses as 0.
const char* TextOf(const MvStringT<char>& s) { return s.GetLength() > 0 ? s.c_str() : ""; }

void DrawIconSprite(MvRenderBase* render, int icon, float x, float y, float w, float h) {
  // An icon id of 0 or less means no icon was loaded, and nothing is drawn.
  if (icon > 0) {
    render->DrawSprite(x, y, w, h, static_cast<uint32_t>(icon), 0.001f, kWhite, 0.0f, 0.001f, 0.001f, 0.999f, 0.999f);
  }
}

// Scales the billboard to size on both axes and places it; callers must set its effector first.
void DrawMark(MvRenderBase* render, MvBillboard& billboard, const MvVector& position, float size) {
  billboard.ScaleX() = size;
  billboard.ScaleY() = size;
  billboard.Location() = position;
  billboard.Draw(render);
}

}  // namespace

// ---- MUTFlying ----------------------------------------------------------------------

MUTFlying::MUTFlying() {}

MUTFlying::~MUTFlying() {}

float MUTFlying::GetFlapPhase() const { return FieldAsFloat(reserved); }

void MUTFlying::SetFlapPhase(float phase) { reserved = FloatAsField(phase); }

bool MUTFlying::Init() {
  MvKRNMutator::Init();
  duration = 60.0f;
  return true;
}

// A creature already flying (exact name match) refuses a second flight. The random start phase
// keeps separate flyers out of step.
bool MUTFlying::Apply(MvKRNActor* actor) {
  if (!actor || actor->GetMutator(MvStringT<char>(GetName()), true)) {
    Destroy();
    return false;
  }
  actor->DisplayMsg("You feel weightless! You can fly!");
  SetFlapPhase(mvRandRangeF(0.0f, 360.0f));
  return MvKRNMutator::Apply(actor);
}

void MUTFlying::Step(float dt) {
  // A flight loaded from a save may have lost its creature: it only runs
  // out then.
  if (MvKRNActor* actor = GetMutated()) {
    // Wraps once, e.g. 355 + 10 * 1.0 = 365 becomes 5.
    float phase = GetFlapPhase() + mfFlapSpeed * dt;
    if (phase > 360.0f) phase -= 360.0f;
    SetFlapPhase(phase);
    if (actor->Location().y < kFlightHeight) actor->Location().y = kFlightHeight;
    actor->SetDrawOffset(MvVector(0.0f, std::sin(phase) * mfFlapMag, 0.0f));
  }
  MvKRNMutator::Step(dt);
}

void MUTFlying::Remove() {
  if (MvKRNActor* actor = GetMutated()) {
    // The message depends on whether this is the only mutation of this name the creature counts.
    if (actor->CountTimesMutatedBy(MvStringT<char>(GetName())) == 1) {
      actor->DisplayMsg("You feel your weight return.");
    } else {
      actor->DisplayMsg("You feel heavy once more, but your wings return!");
    }
    // The creature goes back to a height equal to its draw scale's y.
    actor->Location() = MvVector(actor->Location().x, actor->GetDrawScale().y, actor->Location().z);
    // Back on the floor, the creature is drawn where it stands.
    actor->SetDrawOffset(MvVector());
    actor->StopPathing();
  }
  MvKRNMutator::Remove();
}

// Halves melee hits above 1 point from an attacker that is not flying, e.g. 10 becomes 5. Heals
// (negative points), NaN, ranged, Poison and Internal damage are unchanged, as is damage whose
// owner id is negative or names no valid actor.
void MUTFlying::OwnerTakeDMG(MvKRNDamage& damage) {
  const float points = damage.GetPoints();
  if (!(points > 1.0f) || damage.IsRanged()) return;
  if (damage.HasEdge(MvStringT<char>("Poison")) || damage.HasEdge(MvStringT<char>("Internal"))) return;
  MvObjectMgr* objects = MvObjectMgr::Running();
  MvGameObj* owner = objects && damage.GetOwnerID() >= 0 ? objects->GetObject(damage.GetOwnerID()) : nullptr;
  MvKRNActor* attacker =
      owner && owner->IsValid() ? static_cast<MvKRNActor*>(owner->SafeCast(&MvKRNActor::Type)) : nullptr;
  if (!attacker || attacker->GetMutator(MvStringT<char>("MUTFlying"), true)) return;
  damage.SetPoints(points * 0.5f);
}

bool MUTFlying::DrawBillboard(MvRenderBase* render, MvBillboard& billboard, const MvVector& position, float size) {
  return false;
}

// ---- MUTHeal ------------------------------------------------------------------------

MUTHeal::MUTHeal() : amount(10.0f) {}

MUTHeal::~MUTHeal() {}

// Uses the first parameter only. The result is clamped to int32 because long may be wider; "abc"
// gives 0.
void MUTHeal::ParseSpawnParams() {
  if (spawnParams.GetCount() < 1) return;
  // An integer parse: Heal(2.9) heals 2. strtol saturates out of range.
  long value = std::strtol(TextOf(spawnParams[0]), nullptr, 10);
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  amount = static_cast<float>(value);
}

// Heals once and detaches at once. The object is destroyed and false is returned in every case, so
// it never stays on the creature. The Internal edge keeps MUTFlying from halving the heal.
bool MUTHeal::Apply(MvKRNActor* actor) {
  if (actor && MvKRNMutator::Apply(actor)) {
    MvKRNDamage heal;
    heal.SetPoints(-amount);
    heal.AddEdge(MvStringT<char>("Internal"));
    actor->TakeDMG(heal);
    Remove();
  }
  Destroy();
  return false;
}

// ---- MUTPoison ----------------------------------------------------------------------

MUTPoison::MUTPoison() : dmgPerSecond(kDefaultPoisonRate), accumulated(0.0f) {}

MUTPoison::~MUTPoison() {}

float MUTPoison::GetTickTimer() const { return FieldAsFloat(reserved); }

void MUTPoison::SetTickTimer(float seconds) { reserved = FloatAsField(seconds); }

void MUTPoison::SetDmgPerSecond(float rate) {
  if (!std::isfinite(rate)) rate = kDefaultPoisonRate;
  // NaN or infinity gives 0.1, a negative rate gives 0, and anything above 1e6 gives 1e6.
  dmgPerSecond = rate < 0.0f ? 0.0f : (rate > kMaxPoisonRate ? kMaxPoisonRate : rate);
}

bool MUTPoison::Init() {
  MvKRNMutator::Init();
  duration = 60.0f;
  return true;
}

void MUTPoison::ParseSpawnParams() {
  // Reset first, so a parse leaves no earlier rate or dose behind. A non-numeric parameter makes
  // strtof return 0, so the rate becomes 0.
  accumulated = 0.0f;
  dmgPerSecond = kDefaultPoisonRate;
  if (spawnParams.GetCount() > 0) SetDmgPerSecond(std::strtof(TextOf(spawnParams[0]), nullptr));
}

void MUTPoison::Serialize(MvBin& bin) {
  MvKRNMutator::Serialize(bin);
  bin << dmgPerSecond << accumulated;
  // Loaded values go through the same checks as parsed ones; a negative or non-finite dose
  // restarts at 0.
  if (bin.IsLoading()) {
    SetDmgPerSecond(dmgPerSecond);
    if (!std::isfinite(accumulated) || accumulated < 0.0f) accumulated = 0.0f;
  }
}

bool MUTPoison::Apply(MvKRNActor* actor) {
  if (!actor || actor->GetMutator(MvStringT<char>("MUTImmune(Poison)"), true)) {
    Destroy();
    return false;
  }
  // The shared sound handle is created on the first application and reused after that.
  if (MvAudioMgrBase* audio = Engine().Audio()) {
    if (!ApplySFX.Ready()) audio->CreateAudio(MvStringT<char>("Sounds\\poisoned.wav"), ApplySFX);
    audio->PlayAudio3D(ApplySFX, actor->Location());
  }
  // A second poison is not attached. It only raises the existing poison's rate when its own is
  // higher, and the old remaining time stays.
  MvKRNMutator* other = actor->GetMutator(MvStringT<char>(GetName()), false);
  MUTPoison* poison = other ? static_cast<MUTPoison*>(other->SafeCast(&MUTPoison::Type)) : nullptr;
  if (!other) {
    actor->DisplayMsg("You are poisoned!");
    SetTickTimer(0.0f);
    // Poison is public from the start, unlike MUTProne, which becomes public only on its first
    // matching hit.
    isPublic = true;
    return MvKRNMutator::Apply(actor);
  }
  // The poison already there takes the stronger rate but not a new time.
  if (poison && dmgPerSecond > poison->GetDmgPerSecond()) poison->SetDmgPerSecond(dmgPerSecond);
  Destroy();
  return false;
}

void MUTPoison::Step(float dt) {
  if (MvKRNActor* actor = GetMutated()) {
    // The dose builds up continuously but is dealt in one batch, only once more than a unit of dt
    // has passed and the dose exceeds 1. At 0.1 per second that is just after 10 seconds, about 1
    // point. An immune creature keeps building a dose that is never dealt.
    accumulated += dt * dmgPerSecond;
    float tick = GetTickTimer() + dt;
    if (tick > 1.0f && accumulated > 1.0f && !actor->GetMutator(MvStringT<char>("MUTImmune(Poison)"), true)) {
      MvKRNDamage damage;
      damage.SetPoints(accumulated);
      damage.AddEdge(MvStringT<char>("Poison"));
      damage.SetKillerText(MvStringT<char>("a lethal poison"));
      // The state is reset before TakeDMG, because after a lethal hit no member may be touched.
      accumulated = 0.0f;
      tick = 0.0f;
      SetTickTimer(tick);
      actor->TakeDMG(damage);
      // A lethal tick destroyed the creature and its mutators, this one too.
      if (!IsValid()) return;
    }
    SetTickTimer(tick);
  }
  MvKRNMutator::Step(dt);
}

void MUTPoison::Remove() {
  if (MvKRNActor* actor = GetMutated()) actor->DisplayMsg("Your head clears as the poison dissipates..");
  MvKRNMutator::Remove();
}

void MUTPoison::OwnerTakeDMG(MvKRNDamage& damage) {
  // Poison damage shown on this creature is coloured green.
  if (damage.HasEdge(MvStringT<char>("Poison"))) damage.SetColour(MvARGB(255, 0, 255, 0));
}

void MUTPoison::DrawIcon(MvRenderBase* const render, float x, float y, float w, float h) {
  if (!render) return;
  int icon = 0;
  // The icon is looked up by effect name first and loaded from the texture only when none exists
  // yet.
  if (MvEffectorMgr* effects = render->FXMgr()) {
    icon = static_cast<int>(effects->GetEffector(MvStringT<char>("ShaderPoisonFX")));
    if (icon <= 0) {
      icon = effects->LoadIcon(MvStringT<char>("Textures\\icons\\mutators\\MUTPoison.tga"),
                               MvStringT<char>("ShaderPoisonFX"));
    }
  }
  DrawIconSprite(render, icon, x, y, w, h);
  // The remaining duration is drawn near the icon's lower right corner.
  DrawDuration(render, x + 0.9f * w, y + 0.9f * h);
}

bool MUTPoison::DrawBillboard(MvRenderBase* render, MvBillboard& billboard, const MvVector& position, float size) {
  billboard.SetEffector(MvStringT<char>("ShaderMUTPoisonBB"), MvStringT<char>("Textures\\icons\\mutators\\MUTPoison.tga"));
  DrawMark(render, billboard, position, size);
  return true;
}

// ---- MUTProne -----------------------------------------------------------------------

MUTProne::MUTProne() : edgeIcon(0) {}

MUTProne::~MUTProne() {}

void MUTProne::ParseSpawnParams() {
  if (spawnParams.GetCount() > 0) edge = spawnParams[0];
}

// The edge comes before the base part (MUTRemove does the reverse), and loading must read in the
// same order.
void MUTProne::Serialize(MvBin& bin) {
  edge.Serialize(bin);
  MvKRNMutator::Serialize(bin);
}

// Damage carrying the edge gets a multiplier of 2, and the proneness becomes public, which lets
// its billboard draw.
void MUTProne::OwnerTakeDMG(MvKRNDamage& damage) {
  // Without a parameter the edge is empty and matches nothing.
  if (edge.GetLength() == 0) return;
  for (int i = 0; i < damage.GetNumEdges(); ++i) {
    if (damage.GetEdge(i) == edge) {
      damage.SetMultiplier(2.0f);
      isPublic = true;
      return;
    }
  }
}

void MUTProne::DrawIcon(MvRenderBase* const render, float x, float y, float w, float h) {
  if (!render) return;
  if (MvEffectorMgr* effects = render->FXMgr()) {
    // Both icons are loaded once and cached. The edge icon is tried under two paths and is drawn
    // first, under the general prone icon.
    if (iconEffector <= 0) {
      iconEffector = effects->LoadIcon(MvStringT<char>("Textures\\icons\\mutators\\mutprone.tga"),
                                       MvStringT<char>("ShaderMUTProne"));
    }
    if (edgeIcon <= 0) {
      const MvStringT<char> effectName = MvStringT<char>("ShaderMUTProne") + edge;
      edgeIcon = effects->LoadIcon(MvStringT<char>("Textures\\icons\\mutators\\MUT") + edge + ".tga", effectName);
      if (edgeIcon <= 0) {
        edgeIcon = effects->LoadIcon(MvStringT<char>("Textures\\icons\\mutators\\edges\\") + edge + ".tga", effectName);
      }
    }
  }
  DrawIconSprite(render, edgeIcon, x, y, w, h);
  DrawIconSprite(render, iconEffector, x, y, w, h);
}

bool MUTProne::DrawBillboard(MvRenderBase* render, MvBillboard& billboard, const MvVector& position, float size) {
  // Draws nothing until a matching hit has revealed the proneness.
  if (!isPublic) return false;
  billboard.SetEffector(MvStringT<char>("ShaderBBProneTo") + edge,
                        MvStringT<char>("Textures\\icons\\mutators\\edges\\") + edge + ".tga");
  DrawMark(render, billboard, position, size);
  billboard.SetEffector(MvStringT<char>("ShaderBBProneTo"), MvStringT<char>("Textures\\icons\\mutators\\MUTProne.tga"));
  DrawMark(render, billboard, position, size);
  return true;
}

// ---- MUTRemove ----------------------------------------------------------------------

MUTRemove::MUTRemove() {}

MUTRemove::~MUTRemove() {}

void MUTRemove::ParseSpawnParams() {
  target = MvStringT<char>("");
  if (spawnParams.GetCount() > 0) target = spawnParams[0];
}

void MUTRemove::Serialize(MvBin& bin) {
  MvKRNMutator::Serialize(bin);
  target.Serialize(bin);
}

bool MUTRemove::Apply(MvKRNActor* actor) {
  if (!actor) {
    Destroy();
    return false;
  }
  // A '*' anywhere makes the lookup inexact. Every '*' is removed from target, and the change is
  // kept, including in saves.
  const bool exact = target.NumOccur('*') == 0;
  MvStringT<char> name;
  if (target.Replace("*", "", name)) target = name;
  // Bounded: a mutator that cannot detach (its creature lookup fails) is
  // found again on every turn.
  MvKRNMutator* previous = nullptr;
  // At most as many turns as there were mutators at the start, and the loop stops when a lookup
  // finds nothing or returns the same mutator twice.
  for (int turns = actor->GetNumMutators(); turns > 0; --turns) {
    MvKRNMutator* found = actor->GetMutator(target, exact);
    if (!found || found == previous) break;
    previous = found;
    found->Remove();
  }
  Destroy();
  return false;
}

// ---- MUTSpeed -----------------------------------------------------------------------

MUTSpeed::MUTSpeed() : bonus(125.0f) {}

MUTSpeed::~MUTSpeed() {}

bool MUTSpeed::Apply(MvKRNActor* actor) {
  // A creature that already has this speed mutator refuses another, so the bonus of 125 is added
  // at most once per name.
  if (!actor || actor->GetMutator(MvStringT<char>(GetName()), true)) {
    Destroy();
    return false;
  }
  actor->DisplayMsg("You feel light and nimble!");
  actor->SetGroundSpeed(actor->GetGroundSpeed() + bonus);
  return MvKRNMutator::Apply(actor);
}

void MUTSpeed::Remove() {
  if (MvKRNActor* actor = GetMutated()) {
    // Speed is taken back only when this is the only counted mutation of this name, which matches
    // the single addition in Apply.
    if (actor->CountTimesMutatedBy(MvStringT<char>(GetName())) == 1) {
      actor->DisplayMsg("Your feet are heavy once more.");
      actor->SetGroundSpeed(actor->GetGroundSpeed() - bonus);
    } else {
      actor->DisplayMsg("Your speed falters, but returns!");
    }
  }
  MvKRNMutator::Remove();
}
