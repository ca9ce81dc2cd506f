// Reads arbitrary bytes as a save game into a game that already runs a map.
// A refused file must leave that map in place, untouched; a file that loads
// must save again; when that save loads, saving once more gives the same
// bytes. (An object is saved under its name, which its body may have
// changed, so a re-save of a damaged file need not load.)
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "containers/MvString.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/MvPickup.h"
#include "fuzz/FuzzSupport.h"

namespace {

class FuzzGame : public MvGame {
public:
  using MvGame::ReadSaveGame;
};

// The save games live in the private folder, which the game uses as its
// media folder; the "Saves" folder the save routine makes goes at exit.
void UseFolderAsMedia() {
  static bool done = false;
  if (done) return;
  done = true;
  Engine().setMediaDir(MvStringT<char>(fuzz::Folder().c_str()));
  std::atexit([] { rmdir(fuzz::PathOf("Saves").c_str()); });
}

// A game running a map with one persistent level information.
void StartGame(FuzzGame& game) {
  game.CreateMap();
  fuzz::Require(game.Map() != nullptr, "the base map can be created");
  MvObject* info = Engine().Spawn("MvLevelInfo");
  fuzz::Require(info != nullptr, "level information can be spawned");
  game.Map()->AddObject(static_cast<MvGameObj*>(info->SafeCast(&MvGameObj::Type)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseFolderAsMedia();
  fuzz::WriteInput(data, size);
  FuzzGame game;
  StartGame(game);
  MvMap* before = game.Map();
  const bool loaded = game.ReadSaveGame(MvStringT<char>("input"));
  if (!loaded) {
    fuzz::Require(game.Map() == before, "a refused save keeps the running map");
    fuzz::Require(before->NumObjects() == 1 && before->GetObject(0)->IsValid(), "a refused save changes no object");
    game.Destroy();
    return 0;
  }
  fuzz::Require(game.Map() != nullptr, "a loaded save runs a map");
  fuzz::Require(game.SaveGame(MvStringT<char>("first")), "a loaded game saves");
  FuzzGame again;
  if (again.ReadSaveGame(MvStringT<char>("first"))) {
    fuzz::Require(again.SaveGame(MvStringT<char>("second")), "a reloaded game saves");
    fuzz::Require(fuzz::ReadWhole(fuzz::PathOf("first")) == fuzz::ReadWhole(fuzz::PathOf("second")),
                  "save, load, save is stable");
  } else {
    fuzz::Require(again.Map() == nullptr, "a refused save leaves no map");
  }
  again.Destroy();
  game.Destroy();
  return 0;
}
