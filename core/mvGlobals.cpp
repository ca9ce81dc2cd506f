// The process-wide globals shared by every library of the system.
#include "core/mvRuntime.h"

uint32_t GEngineVer = 269;
bool GExit = false;
HINSTANCE GInstance = nullptr;
bool GIsDebug = false;
bool GIsPerformance = false;
bool GRunningNT = false;
bool GUnicodeDefined = false;
bool gIsTestHarness = false;
double GFreq = 0.0;
int64_t Gi64Start = 0;
int64_t Gi64End = 0;
double GdDiff = 0.0;
