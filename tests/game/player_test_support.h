// The world of the player tests: the creature world of the actor tests with
// a user-interface manager (so that a player gets its heads-up display), an
// audio device that records what is played, and player types in
// "Config\w4.cfg":
//   Lamplighter       a lantern, 20 ranks (Rank1 .. Rank19, then "Dungeon Lord")
//   Veteran    a Lamplighter of rank 3 from its script
//   Torchless  no lantern, no rank table
//   Walker     a Lamplighter with walking frames from "Anims\walker"
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/MvEngine.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "game/actor_test_support.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/world/MvKRNPlayer.h"

namespace playertest {

// The thresholds of the Lamplighter's ranks: rank r is reached at XpOf(r).
inline int XpOf(int r) { return r <= 1 ? 0 : 50 * (r - 1) * r; }

inline std::string RankName(int r) { return r == 20 ? "Dungeon Lord" : "Rank" + std::to_string(r); }

// Reaches the player's own sound handle so that each test starts afresh.
class PlayerSounds : public MvKRNPlayer {
public:
  static void Reset() {
    muiLeftStepSFX = MvAudioID();
    muiRightStepSFX = MvAudioID();
    muiMapExploredSFX = MvAudioID();
    muiLevelUpSFX = MvAudioID();
  }
};

class PlayerWorld : public actortest::ActorWorld {
protected:
  void SetUp() override {
    actortest::ActorWorld::SetUp();
    useGui.reset(new worldtest::ScopedEngineSlot<MvGUI>(worldtest::WorldEngineSlots::GUISlot(), &gui));
    useAudio.reset(new worldtest::ScopedEngineSlot<MvAudioMgrBase>(worldtest::WorldEngineSlots::AudioSlot(), &audio));
    // Process-wide sounds and rate of earlier tests start afresh.
    PlayerSounds::Reset();
    MvKRNPlayer::mfOilBurnRate = 0.45f;
    WriteMediaFile("Config\\w4.cfg", PlayerConfig());
    krntest::TestMap::SetConfigFiles({"Config\\w2.cfg", "Config\\w4.cfg"});
    StartGame();
  }
  void TearDown() override {
    actortest::ActorWorld::TearDown();
    gui.Destroy();
    useAudio.reset();
    useGui.reset();
  }

  static std::string PlayerConfig() {
    std::string names;
    std::string xps;
    for (int r = 1; r <= 20; ++r) {
      names += (r > 1 ? "," : "") + RankName(r);
      xps += (r > 1 ? "," : "") + std::to_string(XpOf(r));
    }
    return "[Lamplighter]\nType=MvKRNPlayer\nHealth=30\nSpeed=200\nAnatomy=Hand,Hand,Head\nCanCarry=Food\n"
           "HasLantern=1\nMaxVisDist=6\nRankNames=" +
           names + "\nRankXPs=" + xps +
           "\n"
           "[Veteran]\nType=Lamplighter\nRank=3\n"
           "[Torchless]\nType=MvKRNPlayer\nHealth=30\nSpeed=200\n"
           "[Walker]\nType=Lamplighter\nAnimated=1\nAnimsDir=Anims\\walker\n";
  }

  // A player of the type at the centre of cell (x, y), added to the map.
  MvKRNPlayer* SpawnPlayer(const std::string& type, int x = 3, int y = 3) {
    MvKRNActor* actor = SpawnActor(type, x, y);
    return actor ? static_cast<MvKRNPlayer*>(actor->SafeCast(&MvKRNPlayer::Type)) : nullptr;
  }

  // The first valid player of the running map.
  MvKRNPlayer* FindPlayer() {
    MvActor* actor = game ? game->GetPlayer() : nullptr;
    return actor ? static_cast<MvKRNPlayer*>(actor->SafeCast(&MvKRNPlayer::Type)) : nullptr;
  }

  // Children of the game's display that are game-over dialogs.
  int GameOverDialogs() {
    int n = 0;
    MvHUD* hud = game ? game->GetHUD() : nullptr;
    for (int i = 0; hud && i < hud->GetNumChildControls(); ++i) {
      MvUIControl* child = hud->GetChildControl(i);
      if (child && child->IsValid() && child->GetID() == MvStringT<char>("dlg_gameover")) ++n;
    }
    return n;
  }

  MvGUI gui;
  worldtest::RecordingAudio audio;

private:
  std::unique_ptr<worldtest::ScopedEngineSlot<MvGUI>> useGui;
  std::unique_ptr<worldtest::ScopedEngineSlot<MvAudioMgrBase>> useAudio;
};

}  // namespace playertest
