// Thin runtime functions of the core library: memory, text, files, modules,
// maths, time, random numbers, the resolution ladder and number tests, and
// the process-wide globals that every library shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win32/win32_find.h"
#include "platform/win32/win32_time.h"
#include "platform/win32/win32_types.h"

// ---- Memory --------------------------------------------------------------
void* mvMalloc(size_t size);
void mvFree(void* p);
// Resizes a block from mvMalloc, keeping its contents; null on failure (the
// old block then stays valid).
void* mvRealloc(void* p, size_t size);
void* mvMemCopy(void* dst, const void* src, size_t n);
void* mvMemset(void* dst, int value, size_t n);
// 0 when equal, else -1 or 1 by the first differing byte compared unsigned.
int mvMemComp(const void* a, const void* b, size_t n);

// ---- Text ----------------------------------------------------------------
int mvStrlen(const char* text);
// -1, 0 or 1 by the first differing byte.
int mvStrcmp(const char* a, const char* b);
// The runtime's substring search: the first occurrence of find, or null.
const char* mvStrstr(const char* text, const char* find);
char* mvStrstr(char* text, const char* find);
// The runtime's tokeniser; the text between calls is kept per thread.
char* mvStrtok(char* text, const char* delimiters);
// value as text in radix 2..36 with lowercase digits; a minus sign only in
// radix 10, other radices show the 32-bit pattern. 33 characters hold any
// value. An invalid radix gives the empty text. Returns buffer.
char* mvItoA(int value, char* buffer, int radix);
// Appends src with its terminator, unbounded: only for texts whose room the
// caller has counted. Returns dst.
char* mvStrcat(char* dst, const char* src);
// Appends as much of src as fits into dst of dstSize bytes, always
// terminated. Returns dst.
char* mvStrcatN(char* dst, size_t dstSize, const char* src);
// Removes every occurrence of c from text, in place.
void mvStrStrip(char* text, char c);
// The leading decimal integer of text (blanks, an optional sign, digits),
// clamped to the int range; false, and out untouched, when there are no
// digits.
bool mvParseInt(const char* text, int& out);
// The leading number of text as "%f" reads it in the "C" locale, whatever
// the process locale (blanks, an optional sign); false, and out untouched,
// when there is none or it is not a finite float.
bool mvParseFloat(const char* text, float& out);
// Formats the arguments into buffer, at most size characters including the
// terminator; always terminated when size > 0.
void mvVARARGS(char* buffer, int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The runtime's sort with a comparison function.
void mvQSort(void* base, size_t count, size_t elementSize,
             int (*compare)(const void*, const void*));

// ---- Files and modules -----------------------------------------------------
// The working folder; returns its length (0 when it does not fit).
uint32_t mvGetCurrentDirectory(uint32_t size, char* buffer);
bool mvSetCurrentDirectory(const char* path);
// One folder level; false when it exists already or cannot be made.
bool mvCreateDirectory(const char* path);
// A new picture's file, named by the time: made empty and exclusively at
// path when that name is free, otherwise at path with "_2", "_3", ...
// before its extension, so no earlier picture, of this process or another,
// is ever replaced (w32CreateUnderFreeName). The name made; empty when
// none could be made.
std::string mvCreateUnderFreeName(const char* path);
// Removes path when it is an empty regular file: a picture's file that
// nothing was written into.
void mvRemoveIfEmpty(const char* path);
// The first match of the pattern, or null (never INVALID_HANDLE_VALUE).
// Continue with FindNextFileA and end with FindClose.
HANDLE mvFindFirstFile(const char* pattern, WIN32_FIND_DATAA* data);
// Null on failure (w32LastLibraryError tells why). Anything but a regular
// file, and a library cut short, is refused at once, with a line in the log
// (LoadLibraryA).
HMODULE mvLoadLibrary(const char* path);
bool mvFreeLibrary(HMODULE module);

// ---- Maths -------------------------------------------------------------------
double mvSIN(double x);
double mvCOS(double x);
double mvTAN(double x);
double mvASIN(double x);
double mvACOS(double x);
double mvATAN(double x);
double mvSQRT(double x);
double mvFabs(double x);
double mvPow(double base, double exponent);
float mvPow(float base, float exponent);
// The bit pattern of the float (texture-stage values that are floats).
uint32_t mvFloatToDWORD(float value);

// ---- Time and random ---------------------------------------------------------
// Seconds since the process started: the millisecond tick count times 0.001.
float mvGetSystemTime();
// The high-resolution counter (nanoseconds on this platform).
void mvQueryPerformanceCounter(int64_t* out);
SYSTEMTIME mvGetLocalTime();
// Day, month, year, "_", hour, minute, second of the local time, decimal
// without leading zeros or separators ("532007_1479"). out holds 32 chars.
void mvGetLocalTimeString(char* out);
// The same text for a given time.
void mvFormatTimeString(const SYSTEMTIME& time, char* out);
void mvSeedRand(unsigned int seed);
// The runtime's next random integer, 0..32767; every random draw of the
// system comes from here.
int mvRand();
// lo + (hi - lo) * (r / 32767), one draw; both ends can occur.
float mvRandRangeF(float lo, float hi);

// ---- Resolutions -------------------------------------------------------------
// Snaps to the ladder 640x480, 800x600, 1024x768, 1280x960, 1600x1200.
void mvValidateRes(int& width, int& height);
// Validates, then one rung up (the top stays).
void mvIncrementRes(int& width, int& height);
// Validates, then one rung down (the bottom stays).
void mvDecrementRes(int& width, int& height);

// ---- Numbers -----------------------------------------------------------------
// 2, 4, 8, ...; 1 and 0 are not.
bool mvIsPowerOf2(unsigned int n);
// The smallest m >= n (and >= 1) without a divisor from 2 to sqrt(m); 0 and
// 1 give 1. 0 when no such number fits into 32 bits.
unsigned int mvGetNextPrime(unsigned int n);

// ---- Globals -----------------------------------------------------------------
extern uint32_t GEngineVer;    // 269: archive default version and save games
extern bool GExit;             // the engine has requested exit
extern HINSTANCE GInstance;    // the host program's module
extern bool GIsDebug;          // enables the debug writers of the log
extern bool GIsPerformance;    // read by the system report and the profiler
extern bool GRunningNT;        // the system report found an NT-family system
extern bool GUnicodeDefined;   // picks the version call of the system report
extern bool gIsTestHarness;    // silences the engine's registry report
extern double GFreq;           // counter ticks per millisecond
extern int64_t Gi64Start;      // counter before the speed measurement
extern int64_t Gi64End;        // counter after it
extern double GdDiff;          // Gi64End - Gi64Start
