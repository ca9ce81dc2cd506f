#include "content/Consumables.h"

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "engine/MvApplication.h"
#include "engine/MvAudio.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNDamage.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNMath.h"
#include "game/world/MvKRNPlayer.h"

namespace {

const int32_t kDefaultRestore = 10;

// Reads "Restore" into restore (truncated toward zero, clamped to the int32
// range, NaN as 0) and appends " (restores N)" to the item's text.
void LoadRestore(MvKRNItem& item, int32_t& restore, const char* section, MvCfgFile* file) {
  MvScriptDaemon* daemon = Engine().Script();
  float value = 0.0f;
  if (!daemon || !daemon->LoadProperty(value, section, file, "Restore")) return;
  restore = mvKRNTruncToInt(value);
  char digits[16];
  mvItoA(restore, digits, 10);
  item.SetText(item.GetText() + MvStringT<char>(" (restores ") + MvStringT<char>(digits) + MvStringT<char>(")"));
}

}  // namespace

// ---- Food ---------------------------------------------------------------------------

Food::Food() : restore(kDefaultRestore) {}

Food::~Food() {}

void Food::Serialize(MvBin& bin) { MvKRNItem::Serialize(bin); }

bool Food::Init() {
  MvKRNItem::Init();
  restore = kDefaultRestore;
  return true;
}

void Food::LoadScript(const char* const section, MvCfgFile* file) {
  MvKRNItem::LoadScript(section, file);
  if (!file || !section || !Engine().Script()) return;
  LoadRestore(*this, restore, section, file);
  // The audio device names each sound by its path with the media folder in
  // front ("Media\Sounds\pickup.wav"), so the default sound is looked for
  // in that same form.
  MvAudioMgrBase* audio = Engine().Audio();
  MvSoundFX* sound = audio ? audio->GetAudio(useSound) : nullptr;
  if (!sound) return;
  const MvStringT<char> pickupSound = Engine().getMediaDir() + MvStringT<char>("\\Sounds\\pickup.wav");
  if (MvStringT<char>(sound->GetName()) == pickupSound) {
    audio->CreateAudio(MvStringT<char>("Sounds\\eat.wav"), useSound);
  }
}

bool Food::Use(MvKRNActor* user) {
  // Without an eater the meal heals nobody; the item is still used.
  if (user) {
    MvKRNDamage meal;
    meal.SetPoints(-static_cast<float>(restore));
    meal.AddEdge(MvStringT<char>("Internal"));
    user->TakeDMG(meal);
  }
  return MvKRNItem::Use(user);
}

// ---- Fuel ---------------------------------------------------------------------------

Fuel::Fuel() : restore(kDefaultRestore) {}

Fuel::~Fuel() {}

void Fuel::Serialize(MvBin& bin) {
  MvKRNItem::Serialize(bin);
  bin << restore;
}

bool Fuel::Init() {
  MvKRNItem::Init();
  restore = kDefaultRestore;
  return true;
}

void Fuel::LoadScript(const char* const section, MvCfgFile* file) {
  MvKRNItem::LoadScript(section, file);
  if (!file || !section || !Engine().Script()) return;
  LoadRestore(*this, restore, section, file);
}

bool Fuel::Use(MvKRNActor* user) {
  MvKRNPlayer* player = user ? static_cast<MvKRNPlayer*>(user->SafeCast(&MvKRNPlayer::Type)) : nullptr;
  if (!player) {
    mvLogDebugPrintf("WARNING: Non player entity tried to use oil");
    return false;
  }
  if (MvApplication* app = krnApp()) app->DisplayMsgf("%s fills his lantern", player->GetName());
  player->AddOil(static_cast<float>(restore));
  return MvKRNItem::Use(user);
}
