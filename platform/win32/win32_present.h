// Pictures and full screen for the software Direct3D device: what the
// device needs of the window half of the Win32 stand-in to show its frames.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/win32_types.h"

// Shows a picture in a window: stretched over the whole client area, or,
// while the window is full screen, scaled to fit the screen with its shape
// kept and black bars beside it. A picture of the client area's size is
// copied once and not scaled; on X11 it goes into memory the server shares
// (MIT-SHM) and the call does not wait for the server to have shown it. pixels are width x height 32-bit words
// 0xAARRGGBB (alpha is ignored), rows pitchBytes apart from the top. A
// hidden window shows nothing and succeeds. False for a handle that is not
// a window, a bad picture, or when SDL fails (logged the first time).
bool w32PresentFrame(HWND window, int width, int height, int pitchBytes, const uint32_t* pixels);

// Makes a window cover the screen (SDL's full-screen desktop: the display
// mode does not change) or returns it to its place. Where no window manager
// runs that would grant the request (a bare X server), the stand-in places
// the window over the whole screen itself. The window's Win32 style,
// rectangles and client size stay what the program set: only the picture
// grows to the screen, and no WM_SIZE comes of the change. Back in a
// window, the SDL window takes the client area's size and place again.
// False for a handle that is not a window or when SDL refuses (logged).
bool w32SetFullScreen(HWND window, bool fullScreen);
bool w32IsFullScreen(HWND window);

// What the window shows now, as 0xRRGGBB words row by row, and its size:
// read back from the X server on X11, else from the window's SDL surface.
// For tests and benchmarks. False for a handle that is not a window or
// when the picture cannot be read.
bool w32ShownPicture(HWND window, std::vector<uint32_t>* pixels, int* width, int* height);
