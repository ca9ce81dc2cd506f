/*
 * Implements the test mutators, the counting creature, the text-recording device and the
 * ActorWorld fixture helpers declared in the header. MV_IMPLEMENT_SPAWNABLE registers each class
 * under its name, so configuration sections such as "[Rat] Type=CountingActor" can spawn them.
 * MUTW2Hook's static counters are shared by every instance and are zeroed by SetUp. SetUp writes
 * the configuration, sets the map picture and starts the game. The spawn, count and find helpers
 * then work on Map(), and SaveAndReload writes that map to a file and reads it back into a newly
 * created map.
 */
#include "game/actor_test_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/MvBin.h"
#include "engine/MvObjectMgr.h"

namespace actortest {

// ---- Test mutators ---------------------------------------------------------------

MV_IMPLEMENT_SPAWNABLE(MUTFlying, MvKRNMutator)
MV_IMPLEMENT_SPAWNABLE(MUTRemove, MvKRNMutator)
MV_IMPLEMENT_SPAWNABLE(MUTPoison, MvKRNMutator)
MV_IMPLEMENT_SPAWNABLE(MUTW2Hook, MvKRNMutator)
MV_IMPLEMENT_SPAWNABLE(MUTW2Veto, MvKRNMutator)
MV_IMPLEMENT_SPAWNABLE(MUTW2Harm, MvKRNMutator)
MV_IMPLEMENT_SPAWNABLE(MUTW2Backfire, MvKRNMutator)
MV_IMPLEMENT_SPAWNABLE(CountingActor, MvKRNActor)

int MUTW2Hook::takeCalls = 0;
// These statics outlive each test; ActorWorld::SetUp resets all three after StartGame.
int MUTW2Hook::attackCalls = 0;
bool MUTW2Hook::lastTouch = false;

// The first spawn parameter names the mutators to strip. Each GetMutator hit is removed and the
// lookup repeats until it returns null. When the name holds a '*', the second lookup argument
// becomes false. For example, "*Poison" is looked up as "Poison" with false.
bool MUTRemove::Apply(MvKRNActor* actor) {
  MvKRNMutator::Apply(actor);
  if (actor && GetSpawnParams().GetCount() > 0) {
    std::string name = Text(GetSpawnParams()[0]);
    const bool byName = name.find('*') != std::string::npos;
    // Only the first '*' is erased, wherever it sits in the name.
    if (byName) name.erase(name.find('*'), 1);
    while (MvKRNMutator* found = actor->GetMutator(MvStringT<char>(name.c_str()), !byName)) {
      // Reaching this mutator ends the loop, so it is never removed inside it; it removes itself
      // once below.
      if (found == this) break;
      found->Remove();
    }
  }
  // Runs even with a null actor or no parameters, and Apply returns true in every case.
  Remove();
  return true;
}

MUTW2Hook::MUTW2Hook() { isPublic = true; }

// Overwrites the packet's multiplier with this one rather than scaling it. Without a parameter the
// value stays 1.0.
void MUTW2Hook::OwnerTakeDMG(MvKRNDamage& damage) {
  ++takeCalls;
  damage.SetMultiplier(multiplier);
}

// Only counts the call and keeps the touch flag; target and damage are left as they are.
void MUTW2Hook::OwnerAttacks(MvKRNActor* target, bool touch, MvKRNDamage& damage) {
  ++attackCalls;
  lastTouch = touch;
}

void MUTW2Hook::ParseSpawnParams() {
  // std::strtof with no end pointer yields 0 for text that is not a number, so "abc" sets a
  // multiplier of 0.
  if (GetSpawnParams().GetCount() > 0) multiplier = std::strtof(Text(GetSpawnParams()[0]).c_str(), nullptr);
}

// Refuses regardless of the command text.
bool MUTW2Veto::CanApplyOther(const MvStringT<char>& command) { return false; }

// std::stof and std::stoi throw on text that is not a number. The "Internal" edge keeps armour
// from reducing the packet, as the damage packet tests check. The mutator stays applied
// afterwards.
bool MUTW2Harm::Apply(MvKRNActor* actor) {
  MvKRNMutator::Apply(actor);
  if (actor && GetSpawnParams().GetCount() > 0) {
    MvKRNDamage damage;
    damage.SetPoints(std::stof(Text(GetSpawnParams()[0])));
    damage.AddEdge("Internal");
    if (GetSpawnParams().GetCount() > 1) damage.SetOwnerID(std::stoi(Text(GetSpawnParams()[1])));
    actor->TakeDMG(damage);
  }
  return true;
}

void MUTW2Backfire::OwnerAttacks(MvKRNActor* target, bool touch, MvKRNDamage& damage) {
  // 1000 points exceeds every Health in ObjectConfig, where the highest is 20, so any creature
  // from it dies. The blow being built is not changed.
  if (MvKRNActor* self = GetMutated()) {
    MvKRNDamage lethal;
    lethal.SetPoints(1000.0f);
    lethal.AddEdge("Internal");
    self->TakeDMG(lethal);
  }
}

// Counts and records the killer text, then still runs the base Killed so normal death handling
// happens.
void CountingActor::Killed(const MvStringT<char>& killer) {
  ++killedCalls;
  lastKiller = Text(killer);
  MvKRNActor::Killed(killer);
}

// Does not call the base UseInventory, so counting replaces its behaviour.
void CountingActor::UseInventory() { ++useInventoryCalls; }

// A string of length zero gives an empty std::string without reading c_str().
std::string Text(const MvStringT<char>& s) { return s.GetLength() ? s.c_str() : ""; }

// ---- Text device -------------------------------------------------------------------

void TextDevice::DrawText(float x, float y, const MvARGB& colour, eFontFormatFlags flags, const char* text) {
  // A null text is recorded as empty; the flags are dropped and the colour is stored as its DWORD.
  texts.push_back(Drawn{x, y, colour.GetDWORD(), text ? text : ""});
}

void TextDevice::DrawTextf(float x, float y, const MvARGB& colour, eFontFormatFlags flags, const char* format, ...) {
  char buffer[260];
  va_list args;
  va_start(args, format);
  // Output longer than 259 characters is cut short by vsnprintf, which always leaves room for the
  // terminator.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  DrawText(x, y, colour, flags, buffer);
}

void TextDevice::Draw3DCircle(MvVector* centre, MvPlane* plane, float radius, MvARGB colour) {
  // Calls with a null centre are not recorded; the plane is ignored.
  if (centre) circles.push_back(Circle{*centre, radius, colour.GetDWORD()});
}

int TextDevice::Count(const std::string& text) const {
  int n = 0;
  // Exact, case-sensitive comparison.
  for (const Drawn& d : texts) n += d.text == text ? 1 : 0;
  return n;
}

// ---- The world ---------------------------------------------------------------------

std::string ActorWorld::ObjectConfig() {
  // Cases the tests rely on: Crumb -> Bread -> Food -> MvKRNItem is a chain of definitions, while
  // LoopA and LoopB name each other. Gnawer's Touch is a 64-character name, Crowded's HUDColour
  // has three parts, and Crown equips on "Tail", which no Anatomy here lists.
  return "[Goblin]\nType=MvKRNActor\nHealth=10\nSpeed=100\nToHit=35\nXP=-3\nIQ=60\n"
         "Anatomy=Hand,Hand,Head\nCanCarry=Food\n"
         "[Rat]\nType=CountingActor\nHealth=10\nSpeed=100\nXP=7\nIQ=2\nAnatomy=Hand\n"
         "[Knight]\nType=MvKRNActor\nHealth=20\nAnatomy=Hand,Hand,Head\nHUDColour=10,20,30,40\n"
         "StartEquip=Sword,Helmet\nSpecial=Flying,W2Hook\n"
         "[Crowded]\nType=MvKRNActor\nHealth=5\nAnatomy=Hand\nHUDColour=1,2,3\n"
         "[Food]\nType=MvKRNItem\n[Bread]\nType=Food\n[Crumb]\nType=Bread\n[Stone]\nType=MvKRNItem\n"
         "[LoopA]\nType=LoopB\n[LoopB]\nType=LoopA\n"
         "[Sword]\nType=MvKRNWeapon\nEquipsOn=Hand\nDamage=5\nSpeed=2\n"
         "[Axe]\nType=MvKRNWeapon\nEquipsOn=Hand\nDamage=5\nSpeed=1\n"
         "[Club]\nType=MvKRNWeapon\nEquipsOn=Hand\nDamage=3\nSpeed=1\n"
         "[GreatSword]\nType=MvKRNWeapon\nEquipsOn=Hand,Hand\nDamage=9\nSpeed=1\n"
         "[Bow]\nType=MvKRNRangedWeapon\nEquipsOn=Hand,Hand\nDamage=4\nRange=5\nAmmoType=Arrow\n"
         "[Arrow]\nType=MvKRNWeapon\nDamage=2\nStackSize=20\n"
         "[Helmet]\nType=MvKRNArmour\nEquipsOn=Head\nDefence=2\n"
         "[Shield]\nType=MvKRNArmour\nEquipsOn=Hand\nDefence=1\n"
         "[Crown]\nType=MvKRNArmour\nEquipsOn=Tail\n"
         "[Biter]\nType=MvKRNActor\nHealth=5\nTouch=Fang\n"
         "[Fang]\nType=MvKRNWeapon\nDamage=2\n"
         "[Gnawer]\nType=MvKRNActor\nHealth=5\nTouch=" + std::string(64, 'T') + "\n"
         "[Hero]\nType=MvKRNPlayer\nHealth=10\nRankNames=Novice,Fighter,Hero\nRankXPs=0,1000,5000\n"
         "[Hoarder]\nType=MvKRNActor\nHealth=5\nStartEquip=" + [] {
           // "Stone" plus twenty ",Stone" gives 21 entries.
           std::string list = "Stone";
           for (int i = 1; i < 21; ++i) list += ",Stone";
           return list;
         }() + "\n";
}

// The configuration file and picture must be set before StartGame reads them. The hook counters
// are zeroed after it, so calls made while the game starts are not counted.
void ActorWorld::SetUp() {
  krntest::WorldFixture::SetUp();
  WriteMediaFile("Config\\w2.cfg", ObjectConfig());
  krntest::TestMap::SetConfigFiles({"Config\\w2.cfg"});
  // Eight rows of eight cells, a ring of '#' around a six by six block of '.'.
  krntest::TestMap::SetPicture({"########", "#......#", "#......#", "#......#", "#......#", "#......#",
                                "#......#", "########"});
  StartGame();
  MUTW2Hook::takeCalls = 0;
  MUTW2Hook::attackCalls = 0;
  MUTW2Hook::lastTouch = false;
}

// Without a map, the result is a default vector with only y set.
MvVector ActorWorld::Centre(int x, int y, float h) {
  MvVector centre;
  if (Map()) Map()->CellCentre(x, y, &centre);
  // The height replaces whatever y CellCentre produced.
  centre.y = h;
  return centre;
}

MvKRNActor* ActorWorld::SpawnActor(const std::string& type, int x, int y) {
  if (!Map()) return nullptr;
  MvDemoEntity* entity = Map()->SpawnScripted(MvStringT<char>(type.c_str()));
  if (!entity) return nullptr;
  // A definition that is not a creature, such as "Sword", fails the cast. The entity belongs to
  // this helper until AddObject, so it is destroyed and deleted here.
  MvKRNActor* actor = static_cast<MvKRNActor*>(entity->SafeCast(&MvKRNActor::Type));
  if (!actor) {
    entity->Destroy();
    delete entity;
    return nullptr;
  }
  actor->Location() = Centre(x, y, actor->GetDrawScale().y);
  actor->StopPathing();
  Map()->AddObject(actor);
  return actor;
}

int ActorWorld::CountObjects(const std::string& name) {
  int n = 0;
  // Map() is checked on every pass, and an empty map gives 0.
  for (int id = 0; Map() && id < Map()->NumObjects(); ++id) {
    MvGameObj* object = Map()->GetObject(id);
    if (object->IsValid() && name == object->GetName()) ++n;
  }
  return n;
}

MvKRNActor* ActorWorld::FindActor(const std::string& name) {
  for (int id = 0; Map() && id < Map()->NumObjects(); ++id) {
    MvGameObj* object = Map()->GetObject(id);
    if (!object->IsValid() || name != object->GetName()) continue;
    // A valid object with the name that is not a creature is skipped, and the search goes on to
    // later ids.
    if (MvKRNActor* actor = static_cast<MvKRNActor*>(object->SafeCast(&MvKRNActor::Type))) return actor;
  }
  return nullptr;
}

void ActorWorld::SaveAndReload() {
  // A failed ASSERT returns only from this helper; the calling test keeps running unless it checks
  // for fatal failure.
  ASSERT_NE(nullptr, Map());
  {
    // The header of a save game, so that the stream carries the version.
    MvBin bin(MvStringT<char>("actors.bin"));
    char tag[4] = {'G', 'I', 'N', 'F'};
    // The four tag bytes are streamed one at a time ahead of the version and the map.
    for (char& letter : tag) bin.Stream(&letter, 1, 1);
    uint32_t version = GEngineVer;
    bin << version;
    Map()->Serialize(bin);
    ASSERT_TRUE(bin.IsOK());
  }
  // The writing bin went out of scope above, before the file is opened for reading. CreateMap
  // replaces the map that was saved.
  game->CreateMap();
  ASSERT_NE(nullptr, Map());
  MvBin bin;
  bin.Loading(false);
  ASSERT_TRUE(bin.Open("actors.bin", 0));
  Map()->Serialize(bin);
  // On failure the engine log is printed with the assertion.
  ASSERT_TRUE(bin.IsOK()) << LogText();
}

}  // namespace actortest
