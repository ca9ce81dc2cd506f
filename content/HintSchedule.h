// The timetable of the tutorial hints on the first dungeon levels. The
// dungeon map keeps a clock since its level was generated and, on every
// frame, asks the game application to show the hint that is due (the map's
// StepHints, in HintSchedule.cpp); the application shows each hint once per
// player. Hints are scheduled only while the media folder is the game's own
// ("Media"): a mod gets none.
#pragma once

// The name of the hint due on a level after t seconds on it; null when none
// is. Every window is open at both ends.
const char* mvRogueDueHint(unsigned level, float t);
