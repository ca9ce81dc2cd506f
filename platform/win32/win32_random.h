// The C runtime's random generator of the Windows runtime, in one place, so
// that a seeded sequence (a dungeon level) is the same on every machine.
// The host C library's rand/srand are never used.
#pragma once

// Largest value w32rand returns.
#define W32_RAND_MAX 0x7FFF

// seed = seed * 214013 + 2531011; result (seed >> 16) & 0x7FFF, 0..32767.
int w32rand();
// Restarts the sequence; the sequence before the first call uses seed 1.
void w32srand(unsigned int seed);
