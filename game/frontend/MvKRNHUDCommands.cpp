// The command dispatcher of the front end: every control id clicked below a
// game display arrives in MvKRNHUD::ControlLeftClicked, the one place that
// gives ids their meaning. Ids are compared exactly, in the order of
// Dispatch below; the first match acts.
#include <spawn.h>
#include <sys/types.h>

#include <cstdlib>
#include <cstring>

#include "core/MvCfgFile.h"
#include "core/MvLogFile.h"
#include "core/MvVector.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/MvPickup.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvUIButtons.h"
#include "engine/ui/MvUIListBox.h"
#include "engine/ui/MvUIEngineAccess.h"
#include "game/frontend/MvKRNAudio.h"
#include "game/frontend/MvKRNFileList.h"
#include "game/frontend/MvKRNGame.h"
#include "game/frontend/MvKRNHUD.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/frontend/MvKRNStateOptions.h"
#include "game/frontend/MvKRNUIDialog.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNConfig.h"
#include "game/world/MvKRNInventory.h"
#include "game/world/MvKRNLevelInfo.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"
#include "platform/win32/win32_messages.h"

extern char** environ;

namespace {

typedef MvStringT<char> Str;

// The product's web page, opened by the closing splash's buy button.
const char kProductPage[] = "https://example.org/brannock";
// The fixed name of the automatic save.
const char kAutoSave[] = "Saves\\autosave.gin";

// ---- The application ----------------------------------------------------------------

MvApplication* App() { return EngineAlive() ? Engine().App() : nullptr; }

MvGame* Game() {
  MvApplication* app = App();
  return app ? static_cast<MvGame*>(app->SafeCast(&MvGame::Type)) : nullptr;
}

MvKRNMap* DungeonMap() {
  MvApplication* app = App();
  MvMap* map = app ? app->Map() : nullptr;
  return map ? static_cast<MvKRNMap*>(map->SafeCast(&MvKRNMap::Type)) : nullptr;
}

void ChangeTo(const char* state) {
  if (MvApplication* app = App()) app->ChangeToState(Str(state));
}

void Back() {
  if (MvApplication* app = App()) app->ChangeToPreviousState();
}

void ClearModal() {
  if (MvGUI* gui = UIManager()) gui->SetModalControl(nullptr);
}

// Ends the program from the message loop: the main window is asked to
// close, and its destruction runs the engine's exit before the next frame.
// Exiting right here would release the game while its click handler and
// the state step that called it are still running. Without a window the
// engine exits at once.
void EndProgram() {
  MvWindowBase* window = EngineAlive() ? Engine().OSGUI() : nullptr;
  HWND handle = window ? window->GetHandle() : nullptr;
  if (handle && PostMessageA(handle, WM_CLOSE, 0, 0)) return;
  if (EngineAlive()) Engine().Exit();
}

// A failed save is logged and shown to the player, as a message of the
// player's display for its full time each time a save fails; play goes on.
void Save(const Str& name) {
  MvGame* game = Game();
  if (!game) return;
  if (game->SaveGame(name)) return;
  GLog.printf("ERROR: The game could not be saved as %s", name.c_str());
  MvActor* actor = game->GetPlayer();
  MvKRNPlayer* player = actor ? static_cast<MvKRNPlayer*>(actor->SafeCast(&MvKRNPlayer::Type)) : nullptr;
  MvKRNPlayerHUD* display = player ? player->GetPlayerHUD() : nullptr;
  if (!display) return;
  MvKRNPlayerMsg message;
  message.text = Str(MvKRNHUD::kNotSavedMessage);
  message.colour = MvARGB(200, 255, 0, 0);
  message.time = MvKRNPlayerHUD::cfLevelUpEffectDurationSECs;
  // The same text still on screen would keep the new message out.
  display->RemoveMessage(message);
  display->AddMessage(message);
}

// ---- Names and texts ----------------------------------------------------------------

// A typed save name: letters, digits and spaces only, not empty.
bool IsTypedSaveName(const Str& name) {
  if (name.GetLength() == 0) return false;
  for (const char* c = name.c_str(); *c; ++c) {
    const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
    const bool digit = *c >= '0' && *c <= '9';
    if (!letter && !digit && *c != ' ') return false;
  }
  return true;
}

// The displayed text of a button or selector found below root; empty when
// there is none.
Str ControlText(MvUIControl* root, const char* id) {
  Str text;
  MvUIControl* control = root ? root->GetControl(Str(id), true) : nullptr;
  MvUITextButton* button = control ? static_cast<MvUITextButton*>(control->SafeCast(&MvUITextButton::Type)) : nullptr;
  if (button) button->GetText(text);
  return text;
}

// The selected item of a list box known to the user-interface manager.
Str SelectedListItem(const char* id) {
  MvGUI* gui = UIManager();
  MvUIControl* control = gui ? gui->GetControl(Str(id), true) : nullptr;
  MvUIControlListBox* list =
      control ? static_cast<MvUIControlListBox*>(control->SafeCast(&MvUIControlListBox::Type)) : nullptr;
  return list ? list->GetCurrentItemText() : Str();
}

// ---- Scroll dialogs -----------------------------------------------------------------

struct DialogOption {
  const char* text;
  const char* id;
};

void OpenScroll(const char* id, float x, float y, float w, float h, const Str& text,
                std::initializer_list<DialogOption> options, int textSize, float padding) {
  MvGame* game = Game();
  MvHUD* hud = game ? game->GetHUD() : nullptr;
  // A dialog outside the display's tree would belong to nobody.
  if (!hud || !EngineAlive()) return;
  MvKRNUIDialog* dialog = Engine().Spawn<MvKRNUIDialog>("MvKRNUIDialog");
  if (!dialog) return;
  dialog->Init();
  dialog->SetID(Str(id));
  dialog->SetArea(x, y, w, h);
  dialog->SetModal(true);
  dialog->SetTexture(Str("Textures\\ui\\menus\\scrollm.tga"));
  dialog->SetTopTexture(Str("Textures\\ui\\menus\\scrollt.tga"));
  dialog->SetBaseTexture(Str("Textures\\ui\\menus\\scrollb.tga"));
  dialog->SetDialogText(text);
  for (const DialogOption& option : options) dialog->AddDialogOption(Str(option.text), Str(option.id), true);
  dialog->SetDialogFont(Str("Fonts\\fontScript.tga"));
  dialog->SetDialogTextSize(textSize);
  dialog->SetPadding(padding);
  hud->AddChildControl(dialog);
  dialog->SetActive(true);
}

}  // namespace

const char MvKRNHUD::kNotSavedMessage[] = "!!! THE GAME COULD NOT BE SAVED !!!";

bool KRNRefuseNewGame() {
  MvGame* game = Game();
  MvKRNGame* krnGame = game ? static_cast<MvKRNGame*>(game->SafeCast(&MvKRNGame::Type)) : nullptr;
  Str logLine;
  Str said;
  if (!krnGame || !krnGame->NewGameRefused(logLine, said)) return false;
  GLog.WriteLine(logLine.c_str());
  krnGame->ChangeToState(Str("MvKRNGameStateMainMenu"));
  OpenScroll("dlg_nonewgame", 0.25f, 0.3f, 0.5f, 0.3f, Str("No game can start:\n") + said, {{"OK", "CancelModal"}}, 4,
             0.15f);
  return true;
}

const char* MvKRNHUD::ExitQuip(float r) {
  if (r < 0.25f) return "Really go back to work,\nboredom,and drudgery?";
  if (r < 0.5f) return "Go on and quit, you\nalways do!";
  if (r < 0.65f) return "Having an early night?";
  if (r < 0.75f) return "Quit, and you LOSE my\nfriend..";
  if (r < 0.95f) return "Quit to go do chores\nfor mummy?";
  return "One for the road, what\ndo you say?";
}

namespace {

// ---- Commands -----------------------------------------------------------------------

// A difficulty chosen in the new-game question: play is entered from the
// main menu, where the playing state makes the new game or refuses it
// (KRNRefuseNewGame), as for the main menu's Q key.
void StartNewGame(int difficulty) {
  ClearModal();
  if (MvGame* game = Game()) game->setDifficulty(difficulty);
  ChangeTo("MvKRNGameStatePlaying");
}

// The page opens in the desktop's browser, never through a shell; without
// a display (or without a browser) the address is only logged.
void OpenProductPage() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool headless = (driver && std::strcmp(driver, "offscreen") == 0) ||
                        (!(display && *display) && !(wayland && *wayland));
  if (!headless) {
    char program[] = "xdg-open";
    char url[sizeof kProductPage];
    std::memcpy(url, kProductPage, sizeof kProductPage);
    char* argv[] = {program, url, nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) == 0) return;
  }
  GLog.printf("Product page: %s", kProductPage);
}

// The "<" width "x" height ">" text of the resolution selector; false
// unless it gives two positive numbers.
bool ParseResolution(const Str& text, int& width, int& height) {
  const int p = text.Find(Str("x"), 0);
  if (p < 2 || text.GetLength() < p + 3) return false;
  Str widthText;
  Str heightText;
  text.SubString(widthText, 1, p - 1);
  text.SubString(heightText, p + 1, text.GetLength() - 2);
  width = widthText.GetLength() > 0 ? std::atoi(widthText.c_str()) : 0;
  height = heightText.GetLength() > 0 ? std::atoi(heightText.c_str()) : 0;
  return width > 0 && height > 0;
}

void ApplyOptions(MvKRNHUD* hud) {
  MvUIControl* options = hud->GetControl(Str("options"), true);
  MvConfigCache* config = EngineAlive() ? Engine().GetConfig() : nullptr;
  if (!options || !config) return;

  bool resolutionChanged = false;
  int width = 0;
  int height = 0;
  if (ParseResolution(ControlText(options, "OptResolution"), width, height)) {
    const struct {
      const char* key;
      int value;
    } sizes[] = {{"ScreenWidth", width}, {"ScreenHeight", height}};
    for (const auto& size : sizes) {
      int old = 0;
      if (config->GetInteger(Str("Display"), Str(size.key), old) && old != size.value) resolutionChanged = true;
      config->SetInteger(Str("Display"), Str(size.key), size.value);
    }
  }

  const Str speed = ControlText(options, "OptMouseSpeed");
  const int mouseSpeed = MvKRNGameStateOptions::MouseSpeedOf(speed);
  // A configured speed that no entry stores (the default 75 shows as
  // "<Fast>") is kept while the selector still shows the entry it was shown
  // as: only a speed the player picks is stored.
  int configured = 0;
  const bool unpicked = config->GetInteger(Str("App"), Str("MouseSpeedX"), configured) && configured != mouseSpeed &&
                        speed == Str(MvKRNGameStateOptions::MouseSpeedEntry(configured));
  if (mouseSpeed > 0 && !unpicked) {
    config->SetInteger(Str("App"), Str("MouseSpeedX"), mouseSpeed);
    config->SetInteger(Str("App"), Str("MouseSpeedY"), mouseSpeed);
  }

  const Str hints = ControlText(options, "OptHints");
  if (hints == Str("<On>")) config->SetInteger(Str("App"), Str("Hints"), 1);
  if (hints == Str("<Off>")) config->SetInteger(Str("App"), Str("Hints"), 0);

  const Str music = ControlText(options, "OptMusic");
  if (music == Str("<On>")) config->SetInteger(Str("Audio"), Str("NoMusic"), 0);
  if (music == Str("<Off>")) {
    config->SetInteger(Str("Audio"), Str("NoMusic"), 1);
    MvApplication* app = App();
    MvMap* map = app ? app->Map() : nullptr;
    MvLevelInfo* info = map ? map->GetLevelInfo() : nullptr;
    MvKRNLevelInfo* level = info ? static_cast<MvKRNLevelInfo*>(info->SafeCast(&MvKRNLevelInfo::Type)) : nullptr;
    if (level) level->GetMusicID().Stop();
  }

  if (resolutionChanged) {
    if (MvRenderBase* render = UIRender()) {
      render->ToggleFullScreen(false);
      render->ToggleFullScreen(false);
    }
  }
}

// Makes the chosen sub-folder of "Mods" the media folder and reads its
// configuration. The settings are written back to the mod's own file (the
// configuration cache remembers where it read them). Its game libraries
// are loaded from its own "Libs" folder only (the engine takes bare names
// below the media folder).
void LoadMod() {
  const Str mod = SelectedListItem("ModsMenuListBox");
  if (mod.GetLength() == 0) return;
  if (!KRNIsOnePathComponent(mod)) {
    GLog.printf("ERROR: Refusing the mod folder name %s", mod.c_str());
    return;
  }
  // The mod is taken from where it really lies: a link out of "Mods" would
  // make any folder the media folder, and the game would save there.
  if (!KRNLiesInside(Str("Mods"), mod)) {
    GLog.printf("ERROR: Refusing the mod folder %s: it lies outside the Mods folder", mod.c_str());
    return;
  }
  const Str media = Str("Mods\\") + mod;
  // What the mod ships may lead no read or write out of its folder.
  Engine().setModMediaDir(media);
  if (MvRenderBase* render = UIRender()) {
    if (MvTextureMgrBase* textures = render->TextureMgr()) textures->ReloadStatics();
  }
  const Str configPath = media + Str("\\config\\main.cfg");
  // A file that lies outside the mod's folder (its Config linked into the
  // player's media folder) is only read: neither made nor completed.
  MvKRNCfgFile file;
  Engine().OpenMediaSettings(file, configPath.c_str(), MVFILE_NOFLAG | MVFILE_READWRITE);
  MvConfigCache* config = Engine().GetConfig();
  if (config && file.IsValid() && config->ReadConfigFromFile(&file)) {
    // Settings the mod's file lacks take their defaults, also for what
    // reads the file itself (its game libraries, its object files).
    config->CompleteConfigFile(&file);
  }
  Engine().LoadNativeLibs();
  ChangeTo("MvKRNGameStateMainMenu");
}

void LoadSavedGame() {
  const Str name = SelectedListItem("LoadGameListBox");
  if (name.GetLength() == 0) return;
  if (!KRNIsOnePathComponent(name)) {
    GLog.printf("ERROR: Refusing the save game name %s", name.c_str());
    return;
  }
  MvGame* game = Game();
  // A refused load leaves the game where it was (the load menu); the
  // reason is in the log.
  if (game) game->LoadGame(Engine().getMediaDir() + Str("\\Saves\\") + name);
}

void SpeakerTest() {
  if (!KRNAudio()) return;
  if (!MvKRNHUD::mSpeakerTestSFX.Ready()) KRNCreateAudio(Str("Sounds\\testleft.wav"), MvKRNHUD::mSpeakerTestSFX);
  if (!MvKRNHUD::mSpeakerTestRSFX.Ready()) KRNCreateAudio(Str("Sounds\\testright.wav"), MvKRNHUD::mSpeakerTestRSFX);
  MvCoords listener;
  if (MvApplication* app = App()) app->GetAudioListenerCoords(listener);
  KRNPlayAudio3D(MvKRNHUD::mSpeakerTestSFX, listener.origin + MvVector(-100.0f, 0.0f, 0.0f));
  KRNPlayAudio3D(MvKRNHUD::mSpeakerTestRSFX, listener.origin + MvVector(100.0f, 0.0f, 0.0f));
}

// The typed name without its first line break; a name that is empty, still
// the box's prompt, or holds more than letters, digits and spaces saves as
// the automatic save instead.
void SaveUnderTypedName() {
  MvGUI* gui = UIManager();
  MvUIControl* control = gui ? gui->GetControl(Str("InterludeMenuSaveBox"), true) : nullptr;
  MvUIControlTextBox* box =
      control ? static_cast<MvUIControlTextBox*>(control->SafeCast(&MvUIControlTextBox::Type)) : nullptr;
  Str typed = box ? box->GetText() : Str();
  Str withoutBreak;
  if (typed.Replace("\n", "", withoutBreak)) typed = withoutBreak;
  if (!IsTypedSaveName(typed)) {
    GLog.printf("WARNING: The save name \"%s\" cannot be used; saving as %s", typed.c_str(), kAutoSave);
    Save(Str(kAutoSave));
    return;
  }
  Save(Str("Saves\\") + typed + Str(".gin"));
}

void NextLevel() {
  MvKRNMap* map = DungeonMap();
  if (!map) return;
  ClearModal();
  map->SetLevel(map->GetLevel() + 1);
  MvApplication* app = App();
  MvActor* player = app ? app->GetPlayer() : nullptr;
  MvKRNActor* carrier = player ? static_cast<MvKRNActor*>(player->SafeCast(&MvKRNActor::Type)) : nullptr;
  if (carrier) {
    const int slot = carrier->Inventory().ContainsItemOfType(Str("Rope"));
    if (slot >= 0) carrier->Inventory().UseItem(slot);
  }
  Save(Str(kAutoSave));
}

}  // namespace

bool MvKRNHUD::ControlLeftClicked(const MvStringT<char>& id) {
  if (id == Str("MMenuPlayGameBtn")) {
    OpenScroll("dlg_newgame", 0.25f, 0.3f, 0.5f, 0.3f, Str("How tough are you?\n"),
               {{"Easy - I'm just a little fungus!", "NewGameEasy"},
                {"Medium - Tough enough! Let's go!", "NewGameMedium"},
                {"Hard - Bring it on! Grrargh!", "NewGameHard"},
                {"Nightmare - Born to be gibbed!", "NewGameNightmare"}},
               4, 0.15f);
    return true;
  }
  const char* const difficulties[] = {"NewGameEasy", "NewGameMedium", "NewGameHard", "NewGameNightmare"};
  for (int d = 0; d < 4; ++d) {
    if (id == Str(difficulties[d])) {
      StartNewGame(d);
      return true;
    }
  }
  if (id == Str("MMenuExitGameBtn")) {
    OpenScroll("dlg_exitgame", 0.3f, 0.4f, 0.4f, 0.3f, Str(ExitQuip(mvRandRangeF(0.0f, 1.0f))),
               {{"Quit", "MMenuExitGameConfirm"}, {"Cancel", "CancelModal"}}, 4, 0.15f);
    return true;
  }
  if (id == Str("MMenuExitGameConfirm")) {
    ChangeTo("MvKRNGameStateShuttingDown");
    return true;
  }
  if (id == Str("SplashBuyBtn")) {
    OpenProductPage();
    EndProgram();
    return true;
  }
  if (id == Str("SplashQuitBtn")) {
    EndProgram();
    return true;
  }
  const struct {
    const char* id;
    const char* state;
  } menus[] = {{"MMenuLoadGameBtn", "MvKRNGameStateLoadGameMenu"},
               {"MMenuOptionsBtn", "MvKRNGameStateOptions"},
               {"MMenuModsBtn", "MvKRNGameStateModsMenu"},
               {"MMenuCreditsBtn", "MvKRNGameStateCredits"}};
  for (const auto& menu : menus) {
    if (id == Str(menu.id)) {
      ChangeTo(menu.state);
      return true;
    }
  }
  if (id == Str("ModsLoadBtn")) {
    LoadMod();
    return false;
  }
  if (id == Str("LoadLoadBtn")) {
    LoadSavedGame();
    return false;
  }
  if (id == Str("LoadBackBtn")) {
    ChangeTo("MvKRNGameStateMainMenu");
    return true;
  }
  if (id == Str("OptionsCancelBtn")) {
    Back();
    return true;
  }
  if (id == Str("OptionsOKBtn")) {
    ApplyOptions(this);
    Back();
    return true;
  }
  if (id == Str("CreditsOKBtn")) {
    Back();
    return true;
  }
  if (id == Str("SpeakerTest")) {
    SpeakerTest();
    return true;
  }
  if (id == Str("IGMenuContinueBtn")) {
    ChangeTo("MvKRNGameStatePlaying");
    return true;
  }
  if (id == Str("IGMenuExitBtn")) {
    OpenScroll("dlg_exitingamemenu", 0.275f, 0.3f, 0.45f, 0.2f,
               Str("Are you sure you want to exit?\nYour progress will be lost!"),
               {{"No", "CancelModal"}, {"Yes", "ExitIngame"}}, 4, 0.125f);
    return true;
  }
  if (id == Str("ExitIngame")) {
    ChangeTo("MvKRNGameStateMainMenu");
    ClearModal();
    return true;
  }
  if (id == Str("InterludeMenuSave")) {
    ActivateControl(Str("cancelsavenode"), true);
    ClearModal();
    ChangeTo("MvKRNGameStateWorldComplete");
    return true;
  }
  if (id == Str("InterludeMenuAutosave") || id == Str("InterludeMenuSaveCancel")) {
    Save(Str(kAutoSave));
    ChangeTo("MvKRNGameStatePlaying");
    ClearModal();
    return false;
  }
  if (id == Str("InterludeMenuSaveSave")) {
    SaveUnderTypedName();
    ChangeTo("MvKRNGameStatePlaying");
    return false;
  }
  if (id == Str("DialogNextLevel")) {
    NextLevel();
    return true;
  }
  if (id == Str("CancelModal") || id == Str("AcceptGameOver")) {
    ClearModal();
    return true;
  }
  return false;
}
