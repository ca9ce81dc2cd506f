#include "content/HintSchedule.h"

#include "containers/MvString.h"
#include "content/MvRogueMap.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"

namespace {

struct ScheduledHint {
  float from;  // seconds on the level, exclusive
  float to;    // exclusive
  unsigned level;
  const char* name;
};

// In the order they are looked at: the first window of each level, then the
// later ones.
const ScheduledHint kSchedule[] = {
    {2.0f, 5.0f, 1, "HintWelcome"},    {2.0f, 5.0f, 2, "HintCamera"},      {2.0f, 5.0f, 3, "HintCombat"},
    {2.0f, 5.0f, 4, "HintFliers"},     {2.0f, 5.0f, 5, "HintMap"},         {2.0f, 5.0f, 6, "HintQuickSlots"},
    {30.0f, 31.0f, 1, "HintEscPause"}, {60.0f, 61.0f, 2, "HintLantern"},   {60.0f, 61.0f, 3, "HintDropItem"},
};

}  // namespace

const char* mvRogueDueHint(unsigned level, float t) {
  for (const ScheduledHint& hint : kSchedule) {
    if (hint.level == level && t > hint.from && t < hint.to) return hint.name;
  }
  return nullptr;
}

void MvRogueMap::StepHints(float dt) {
  hintTimer += dt;
  if (!EngineAlive() || Engine().getMediaDir() != MvStringT<char>("Media")) return;
  const char* due = mvRogueDueHint(GetLevel(), hintTimer);
  MvApplication* app = due ? Engine().App() : nullptr;
  if (app && app->IsA(MvGame::Type)) static_cast<MvGame*>(app)->ShowHint(MvStringT<char>(due));
}
