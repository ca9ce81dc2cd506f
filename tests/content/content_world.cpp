/*
 * Builds the world for the content tests. SetUp adds a fixed seed source, the naming audio device
 * and a main.cfg that points at Config\content.cfg on top of the base fixture. Start then writes
 * that file from config and starts a game on an MvRogueMap. Rogue, Player, Count and Shown look
 * things up afresh on each call and give null or zero when no game is running.
 */
#include "content/content_world.h"

#include <algorithm>

#include "core/mvRuntime.h"

namespace contenttest {

namespace {

// Constant seed source, so the generated level is the same in every run.
unsigned FixedSeed() { return 2024; }

}  // namespace

void ContentWorld::SetUp() {
  WorldFixture::SetUp();
  // Process-wide sounds of earlier tests start afresh (before the device).
  Chest::miOpenSFX = MvAudioID();
  MUTPoison::ApplySFX = MvAudioID();
  useAudio.reset(new worldtest::ScopedEngineSlot<MvAudioMgrBase>(worldtest::WorldEngineSlots::AudioSlot(), &audio));
  mvSetRogueSeedSource(&FixedSeed);
  mvSeedRand(77);
  // main.cfg only names content.cfg, and Start writes that file later, so a test can change config
  // before calling Start.
  WriteMediaFile("Config\\main.cfg", "[KRN]\nConfigs=Config\\content.cfg\n");
  cache->SetString("KRN", "PlayerTypes", "Hero");
}

void ContentWorld::TearDown() {
  // The base fixture tears down first; then the static sounds, the audio slot and the seed source
  // are cleared.
  WorldFixture::TearDown();
  Chest::miOpenSFX = MvAudioID();
  MUTPoison::ApplySFX = MvAudioID();
  useAudio.reset();
  mvSetRogueSeedSource(nullptr);
}

MvRogueMap* ContentWorld::Start(int difficulty, unsigned level, const std::string& extra) {
  // extra is appended after the standard definitions; Monsters adds a [Giant] section this way.
  WriteMediaFile("Config\\content.cfg", config + extra);
  StartGame(difficulty);
  game->SetMapType(MvStringT<char>("MvRogueMap"));
  game->CreateMap();
  if (Rogue() && level > 1) GoTo(level);
  return Rogue();
}

MvRogueMap* ContentWorld::Rogue() {
  MvMap* map = game ? game->Map() : nullptr;
  return map ? static_cast<MvRogueMap*>(map->SafeCast(&MvRogueMap::Type)) : nullptr;
}

MvKRNPlayer* ContentWorld::Player() {
  MvActor* actor = game ? game->GetPlayer() : nullptr;
  return actor ? static_cast<MvKRNPlayer*>(actor->SafeCast(&MvKRNPlayer::Type)) : nullptr;
}

void ContentWorld::GoTo(unsigned level) {
  Rogue()->SetLevel(level);
  // A zero-length step lets the map act on the new level before the caller inspects it, without
  // advancing its time.
  Rogue()->Step(0.0f);
}

bool ContentWorld::OpenCell(int margin, int& x, int& y) {
  MvRogueMap* map = Rogue();
  for (y = margin; y < map->GridHeight() - margin; ++y) {
    for (x = margin; x < map->GridWidth() - margin; ++x) {
      bool open = true;
      for (int dy = -margin; dy <= margin && open; ++dy) {
        // Every cell of the square must report IsOccupied; the first one that does not ends both
        // inner loops.
        for (int dx = -margin; dx <= margin && open; ++dx) open = map->GetCell(x + dx, y + dy)->IsOccupied();
      }
      if (open) return true;
    }
  }
  return false;
}

MvVector ContentWorld::Centre(int x, int y, float height) {
  MvVector centre;
  Rogue()->CellCentre(x, y, &centre);
  centre.y = height;
  return centre;
}

int ContentWorld::Count(const std::string& name) {
  int n = 0;
  // Rogue() is checked on every pass, so with no game the count is 0.
  for (int id = 0; Rogue() && id < Rogue()->NumObjects(); ++id) {
    MvGameObj* object = Rogue()->GetObject(id);
    if (object && object->IsValid() && name == object->GetName()) ++n;
  }
  return n;
}

int ContentWorld::Shown(const std::string& text) {
  return game ? static_cast<int>(std::count(game->messages.begin(), game->messages.end(), text)) : 0;
}

}  // namespace contenttest
