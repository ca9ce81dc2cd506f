// Frames into X11 windows through shared memory (see win32_x11_frames.h).
// Everything here runs on the thread that presents, which is the thread
// that drives SDL: the requests go over SDL's own connection to the server,
// so they reach it in order with SDL's (a window is never destroyed before
// a frame put into it).
#include "platform/win32/win32_x11_frames.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <memory>

#include "platform/win32/win32_log.h"

namespace {

// Shared images per window: the server reads one while the next frame is
// copied into another; the third lets the server fall a frame behind
// without the program waiting for it.
constexpr int kImages = 3;

struct SharedImage {
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool attached = false;         // the server has the segment
  bool reading = false;          // a put of it may not have been carried out yet
  unsigned long putRequest = 0;  // that put's request number
};

struct WindowFrames {
  Uint32 sdlId = 0;
  Display* display = nullptr;
  ::Window window = 0;
  GC gc = nullptr;
  int width = 0;
  int height = 0;
  int completionEvent = 0;  // the server's event type for a finished put
  bool unusable = false;    // this window at this size cannot take the path
  SharedImage images[kImages];
  int next = 0;  // the image the next frame goes to, if the server is done with it
};

// Kept to the end of the program, like SDL's connection to the server: the
// windows' images are given back as the windows go.
std::vector<std::unique_ptr<WindowFrames>>& allFrames() {
  static auto* frames = new std::vector<std::unique_ptr<WindowFrames>>;
  return *frames;
}

// The X11 display and window behind an SDL window; false on other drivers.
bool x11WindowOf(SDL_Window* window, Display** display, ::Window* xwindow) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_strcmp(driver, "x11") != 0) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return *display != nullptr && *xwindow != 0;
}

// Whether the server has carried out a request (request numbers wrap).
bool carriedOut(Display* display, unsigned long request) {
  return static_cast<long>(LastKnownRequestProcessed(display) - request) >= 0;
}

// Errors the server reports for a request made here (attaching a segment,
// reading a window), kept from the program's own handler.
bool gRequestFailed = false;
int noteRequestError(Display*, XErrorEvent*) {
  gRequestFailed = true;
  return 0;
}

void releaseImage(Display* display, SharedImage& s) {
  if (s.image == nullptr) return;
  if (s.attached) XShmDetach(display, &s.segment);
  if (s.segment.shmaddr != nullptr && s.segment.shmaddr != reinterpret_cast<char*>(-1))
    shmdt(s.segment.shmaddr);
  // The pixels were shared memory, not the image's own allocation.
  s.image->data = nullptr;
  XDestroyImage(s.image);
  s = SharedImage{};
}

// Gives every image and the graphics context back. The detach requests
// follow the puts that read the images, so the server is done with them
// when it lets them go; the segments were marked for removal and vanish
// once neither side has them.
void releaseFrames(WindowFrames& f) {
  for (SharedImage& s : f.images) releaseImage(f.display, s);
  if (f.gc != nullptr) XFreeGC(f.display, f.gc);
  f.gc = nullptr;
  XFlush(f.display);
}

// Makes one shared image of the window's size; false when the server or
// the system refuses (the reason in *why).
bool makeImage(WindowFrames& f, Visual* visual, int depth, SharedImage& s, const char** why) {
  s.image = XShmCreateImage(f.display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                            &s.segment, static_cast<unsigned>(f.width), static_cast<unsigned>(f.height));
  if (s.image == nullptr) {
    *why = "no shared image";
    return false;
  }
  // Frames are 32-bit words with blue in the lowest byte: the image must
  // hold its pixels the same way to take them row by row.
  if (s.image->bits_per_pixel != 32 || s.image->byte_order != LSBFirst) {
    *why = "the window's pixels are not 32-bit words";
    return false;
  }
  const size_t bytes = static_cast<size_t>(s.image->bytes_per_line) * static_cast<size_t>(f.height);
  s.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (s.segment.shmid < 0) {
    *why = "no shared memory segment";
    return false;
  }
  s.segment.shmaddr = static_cast<char*>(shmat(s.segment.shmid, nullptr, 0));
  if (s.segment.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(s.segment.shmid, IPC_RMID, nullptr);
    *why = "the shared memory segment could not be mapped";
    return false;
  }
  s.image->data = s.segment.shmaddr;
  s.segment.readOnly = False;
  // Errors of earlier requests go to their own handler first.
  XSync(f.display, False);
  gRequestFailed = false;
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(noteRequestError);
  const bool sent = XShmAttach(f.display, &s.segment) != 0;
  XSync(f.display, False);
  XSetErrorHandler(previous);
  // Removed once both sides have let it go (also on a crash).
  shmctl(s.segment.shmid, IPC_RMID, nullptr);
  s.attached = sent && !gRequestFailed;
  if (!s.attached) {
    *why = "the server could not attach the shared memory (not a local server?)";
    return false;
  }
  return true;
}

// Sets the path up for the window at its current size; false (logged once
// per reason) when it cannot take it.
bool setUp(WindowFrames& f) {
  const char* why = nullptr;
  int major = 0, minor = 0;
  Bool sharedPixmaps = False;
  XWindowAttributes attributes;
  if (!XShmQueryVersion(f.display, &major, &minor, &sharedPixmaps)) {
    why = "the server has no MIT-SHM";
  } else if (!XGetWindowAttributes(f.display, f.window, &attributes)) {
    why = "the window's attributes could not be read";
  // SDL gives its windows a DirectColor visual where there is one (for
  // gamma ramps, which it sets to pass pixels through), else TrueColor: the
  // pixels are the same 32-bit words either way.
  } else if (attributes.depth != 24 || attributes.visual == nullptr ||
             (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor) ||
             attributes.visual->red_mask != 0xFF0000u ||
             attributes.visual->green_mask != 0x00FF00u || attributes.visual->blue_mask != 0x0000FFu) {
    why = "the window's pixels are not 8-bit red, green and blue";
  } else {
    f.completionEvent = XShmGetEventBase(f.display) + ShmCompletion;
    for (SharedImage& s : f.images)
      if (!makeImage(f, attributes.visual, attributes.depth, s, &why)) break;
    if (why == nullptr) {
      XGCValues values;
      values.graphics_exposures = False;
      f.gc = XCreateGC(f.display, f.window, GCGraphicsExposures, &values);
      if (f.gc == nullptr) why = "no graphics context";
    }
  }
  if (why == nullptr) return true;
  releaseFrames(f);
  f.unusable = true;
  static const char* logged = nullptr;
  if (logged != why) {
    logged = why;
    w32Log("Win32 stand-in: frames go through SDL's window surface: %s", why);
  }
  return false;
}

// Drops what is kept for windows SDL no longer has.
void forgetClosedWindows() {
  auto& frames = allFrames();
  for (size_t i = 0; i < frames.size();) {
    if (SDL_GetWindowFromID(frames[i]->sdlId) != nullptr) {
      ++i;
      continue;
    }
    releaseFrames(*frames[i]);
    frames.erase(frames.begin() + static_cast<long>(i));
  }
}

// The window's record for frames of width x height, set up when new or
// when the size or the X window changed; null when it cannot take the path.
WindowFrames* framesFor(SDL_Window* window, int width, int height) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!x11WindowOf(window, &display, &xwindow)) return nullptr;
  const Uint32 id = SDL_GetWindowID(window);
  WindowFrames* f = nullptr;
  for (auto& frames : allFrames())
    if (frames->sdlId == id) f = frames.get();
  if (f == nullptr) {
    allFrames().push_back(std::make_unique<WindowFrames>());
    f = allFrames().back().get();
    f->sdlId = id;
  } else if (f->display == display && f->window == xwindow && f->width == width && f->height == height) {
    return f->unusable ? nullptr : f;
  } else {
    releaseFrames(*f);
  }
  f->display = display;
  f->window = xwindow;
  f->width = width;
  f->height = height;
  f->unusable = false;
  f->next = 0;
  return setUp(*f) ? f : nullptr;
}

// Takes the completion events of the window's puts out of the queue (what
// has arrived, without waiting), which also tells the connection which
// requests the server has carried out.
Bool isCompletionOf(Display*, XEvent* event, XPointer frames) {
  const WindowFrames* f = reinterpret_cast<const WindowFrames*>(frames);
  return event->type == f->completionEvent &&
         reinterpret_cast<const XShmCompletionEvent*>(event)->drawable == f->window;
}

void takeCompletions(WindowFrames& f) {
  XEvent event;
  while (XCheckIfEvent(f.display, &event, isCompletionOf, reinterpret_cast<XPointer>(&f))) {
  }
}

// An image the server is done with, the oldest first. When it still reads
// all of them it is frames behind, and this waits until it has caught up.
SharedImage& freeImage(WindowFrames& f) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < kImages; ++k) {
      SharedImage& s = f.images[(f.next + k) % kImages];
      if (!s.reading || carriedOut(f.display, s.putRequest)) {
        s.reading = false;
        f.next = (f.next + k) % kImages;
        return s;
      }
    }
    takeCompletions(f);
  }
  XSync(f.display, False);
  for (SharedImage& s : f.images) s.reading = false;
  return f.images[f.next];
}

}  // namespace

bool w32X11ShowFrame(SDL_Window* window, int width, int height, int pitchBytes,
                     const uint32_t* pixels) {
  forgetClosedWindows();
  WindowFrames* f = framesFor(window, width, height);
  if (f == nullptr) return false;
  SharedImage& s = freeImage(*f);
  // The one copy of the frame: into memory the server reads.
  char* to = s.image->data;
  const char* from = reinterpret_cast<const char*>(pixels);
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  if (pitchBytes == s.image->bytes_per_line) {
    std::memcpy(to, from, static_cast<size_t>(pitchBytes) * static_cast<size_t>(height));
  } else {
    for (int y = 0; y < height; ++y)
      std::memcpy(to + static_cast<size_t>(y) * static_cast<size_t>(s.image->bytes_per_line),
                  from + static_cast<size_t>(y) * static_cast<size_t>(pitchBytes), rowBytes);
  }
  s.putRequest = NextRequest(f->display);
  XShmPutImage(f->display, f->window, f->gc, s.image, 0, 0, 0, 0, static_cast<unsigned>(width),
               static_cast<unsigned>(height), True);
  s.reading = true;
  f->next = (f->next + 1) % kImages;
  // Sent now, not answered: the server puts the frame while the next one
  // is drawn.
  XFlush(f->display);
  takeCompletions(*f);
  return true;
}

bool w32X11ReadWindow(SDL_Window* window, std::vector<uint32_t>* pixels, int* width, int* height) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!x11WindowOf(window, &display, &xwindow)) return false;
  // A window that is not on the screen cannot be read: the server answers
  // with an error, kept from the program's handler here.
  XSync(display, False);
  gRequestFailed = false;
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(noteRequestError);
  XWindowAttributes attributes;
  XImage* image = nullptr;
  if (XGetWindowAttributes(display, xwindow, &attributes) && attributes.map_state == IsViewable &&
      attributes.width > 0 && attributes.height > 0) {
    image = XGetImage(display, xwindow, 0, 0, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  if (image == nullptr) return false;
  const bool readable = !gRequestFailed && image->bits_per_pixel == 32 && image->red_mask == 0xFF0000u &&
                        image->green_mask == 0x00FF00u && image->blue_mask == 0x0000FFu;
  if (readable) {
    *width = attributes.width;
    *height = attributes.height;
    pixels->assign(static_cast<size_t>(attributes.width) * static_cast<size_t>(attributes.height), 0);
    for (int y = 0; y < attributes.height; ++y)
      for (int x = 0; x < attributes.width; ++x)
        (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(attributes.width) + static_cast<size_t>(x)] =
            static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu;
  }
  XDestroyImage(image);
  return readable;
}
