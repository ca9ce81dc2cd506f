// Frames into an X11 window through memory the X server shares (MIT-SHM),
// for the Win32 stand-in's Present path on SDL's X11 driver.
//
// SDL's window surfaces copy a frame into one shared image and then wait
// for the server to have read it (a round trip every frame). Here each
// window has a few shared images: a frame is copied once into one the
// server is done with, the server is asked to put it into the window and
// told to say when it has, and the call returns without waiting. Only when
// the server is still reading every image (it is frames behind) does a
// frame wait for it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

// Shows a frame of width x height 32-bit words 0xAARRGGBB (alpha ignored),
// rows pitchBytes apart, in the window, which must have exactly that size.
// False, with nothing shown, where this path does not apply: not SDL's
// X11 driver, no MIT-SHM (a remote server), a window whose pixels are not
// 32-bit words of 8-bit red, green and blue, or shared memory that could not
// be made; the caller then shows the frame in another way. A window that
// cannot take this path is not tried again until its size changes.
bool w32X11ShowFrame(SDL_Window* window, int width, int height, int pitchBytes,
                     const uint32_t* pixels);

// What the window shows now, read back from the X server as 0xRRGGBB words,
// row by row: for tests and benchmarks. False when the window is not an X11
// window or cannot be read.
bool w32X11ReadWindow(SDL_Window* window, std::vector<uint32_t>* pixels, int* width, int* height);
