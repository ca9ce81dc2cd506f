#include "game/frontend/MvKRNHint.h"

#include "core/MvLogFile.h"
#include "engine/MvApplication.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNGame.h"
#include "game/frontend/MvKRNUIDialog.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNGameHint, MvGameHint)

MvKRNGameHint::MvKRNGameHint() {}

MvKRNGameHint::~MvKRNGameHint() { MvDemoEntity::Destroy(); }

void MvKRNGameHint::Serialize(MvBin& bin) { MvGameHint::Serialize(bin); }

void MvKRNGameHint::LoadScript(const char* const section, MvCfgFile* file) {
  MvDemoEntity::LoadScript(section, file);
  MvScriptDaemon* script = EngineAlive() ? Engine().Script() : nullptr;
  if (!file || !script) return;

  char buffer[256] = {0};
  if (script->LoadProperty(buffer, section, file, "HintIcon")) icon = MvStringT<char>(buffer);

  buffer[0] = '\0';
  if (!script->LoadProperty(buffer, section, file, "HintText")) return;
  text = MvStringT<char>(buffer);
  // Every "^" is a line break, replaced one at a time from the left.
  MvStringT<char> replaced;
  while (text.Replace("^", "\n", replaced)) text = replaced;
}

void MvKRNGameHint::ShowHint() {
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  MvGame* game = app && app->IsA(MvGame::Type) ? static_cast<MvGame*>(app) : nullptr;
  MvHUD* hud = game ? game->GetHUD() : nullptr;
  if (!hud) return;
  MvKRNUIDialog* dialog = Engine().Spawn<MvKRNUIDialog>("MvKRNUIDialog");
  if (!dialog) return;
  dialog->Init();
  dialog->SetArea(0.3f, 0.5f, 0.4f, 0.3f);
  dialog->SetModal(true);
  dialog->SetTexture(MvStringT<char>("Textures\\ui\\menus\\scrollm.tga"));
  dialog->SetTopTexture(MvStringT<char>("Textures\\ui\\menus\\scrollt.tga"));
  dialog->SetBaseTexture(MvStringT<char>("Textures\\ui\\menus\\scrollb.tga"));
  dialog->SetDialogIcon(icon);
  dialog->SetDialogText(text);
  dialog->AddDialogOption(MvStringT<char>("OK"), MvStringT<char>("CancelModal"), true);
  dialog->SetDialogFont(MvStringT<char>("Fonts\\fontScript.tga"));
  dialog->SetDialogTextSize(2);
  dialog->SetPadding(0.15f);
  hud->AddChildControl(dialog);
  dialog->SetActive(true);
}

// The application's part of the hints: the dungeon's schedule calls this on
// every frame a hint is due; only the first call shows it.
void MvKRNGame::ShowHint(MvStringT<char> hintName) {
  int hints = 0;
  MvConfigCache* config = Engine().GetConfig();
  if (!config || !config->GetInteger("App", "Hints", hints) || hints == 0) return;

  MvActor* actor = GetPlayer();
  MvKRNPlayer* player = actor ? static_cast<MvKRNPlayer*>(actor->SafeCast(&MvKRNPlayer::Type)) : nullptr;
  if (!player || player->HasSeenHint(hintName)) return;
  // Put away since the loaded save was written: only recorded.
  for (int i = 0; i < gameHints.GetCount(); ++i) {
    if (gameHints[i] == hintName) {
      player->AddShownHint(hintName);
      return;
    }
  }

  MvMap* world = Map();
  MvKRNMap* dungeon = world ? static_cast<MvKRNMap*>(world->SafeCast(&MvKRNMap::Type)) : nullptr;
  MvDemoEntity* spawned = dungeon ? dungeon->SpawnScripted(hintName) : nullptr;
  // Not defined anywhere: nothing is recorded, so it is tried again.
  if (!spawned) return;

  // The section's class comes from data: anything but a hint is refused
  // and recorded, so that it is not spawned again on every frame.
  MvKRNGameHint* hint = static_cast<MvKRNGameHint*>(spawned->SafeCast(&MvKRNGameHint::Type));
  if (hint) {
    hint->ShowHint();
  } else {
    GLog.printf("ERROR: Hint %s is not a MvKRNGameHint", hintName.GetLength() > 0 ? hintName.c_str() : "");
  }
  player->AddShownHint(hintName);
  gameHints.Add(hintName);
  // Never added to the map: the dialog lives on by itself.
  spawned->Destroy();
  delete spawned;
}
