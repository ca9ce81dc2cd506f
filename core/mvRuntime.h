// Thin runtime functions of the core library: memory, text, files, modules,
// maths, time, random numbers, the resolution ladder and number tests, and
// the process-wide globals that every library shares.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Memory --------------------------------------------------------------
void* mvMalloc(size_t size);
void mvFree(void* p);
void* mvMemCopy(void* dst, const void* src, size_t n);
void* mvMemset(void* dst, int value, size_t n);
// 0 when equal, else -1 or 1 by the first differing byte compared unsigned.
int mvMemComp(const void* a, const void* b, size_t n);

// ---- Text ----------------------------------------------------------------
int mvStrlen(const char* text);
// -1, 0 or 1 by the first differing byte.
int mvStrcmp(const char* a, const char* b);
