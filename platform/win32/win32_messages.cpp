// The message queue of the Win32 stand-in and the translation of SDL's
// window events.
#include "platform/win32/win32_messages.h"

#include <chrono>
#include <deque>

#include "platform/win32/win32_window_state.h"

namespace {

// A posted message and what an input event gave it beyond the message
// itself.
struct Posted {
  MSG message;
  bool fromPointer = false;
  W32PointerMotion motion;
};

struct Queue {
  std::deque<Posted> posted;
  bool quitPending = false;
  int quitCode = 0;
};

Queue& queue() {
  static Queue q;
  return q;
}

// The message PeekMessageA took last, with its extras, and the extras of
// the message being dispatched (null outside a dispatch).
Posted gLastTaken;
const Posted* gDispatching = nullptr;

bool sameMessage(const MSG& a, const MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam &&
         a.time == b.time && a.pt.x == b.pt.x && a.pt.y == b.pt.y;
}

// Message times count milliseconds from the first message; only their
// differences mean anything.
DWORD messageTime() {
  static const auto start = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

MSG makeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return MSG{window, message, wParam, lParam, messageTime(), w32PointerPosition()};
}

bool matches(const MSG& m, HWND window, UINT first, UINT last) {
  const HWND onlyThread = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
  if (window == onlyThread) {
    if (m.hwnd != nullptr) return false;
  } else if (window != nullptr && m.hwnd != window) {
    return false;
  }
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

void translateWindowEvent(const SDL_WindowEvent& event) {
  const W32WindowPtr w = w32FindWindowBySdlId(event.windowID);
  if (!w) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      w32Post(w->handle, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      w32SetProgramActive(w, true, false);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      w32SetProgramActive(w, false, false);
      break;
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      w32FollowSdlSize(w);
      break;
    case SDL_WINDOWEVENT_MOVED:
      w32FollowSdlPosition(w);
      break;
    default:
      break;
  }
}

void translate(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      translateWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      w32TakeKeyEvent(event.key);
      break;
    case SDL_MOUSEMOTION:
      w32TranslateMouseMotion(event.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      w32TakeMouseButton(event.button);
      break;
    case SDL_MOUSEWHEEL:
      w32TranslateMouseWheel(event.wheel);
      break;
    default:
      // SDL_QUIT follows the window's own close event, which already gave
      // WM_CLOSE; text input is replaced by TranslateMessage.
      break;
  }
}

}  // namespace

// ---- Shared with the rest of the stand-in ---------------------------------------

LRESULT w32Send(const W32WindowPtr& window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window || window->destroyed || window->procedure == nullptr) return 0;
  return window->procedure(window->handle, message, wParam, lParam);
}

void w32Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  queue().posted.push_back(Posted{makeMessage(window, message, wParam, lParam), false, {}});
}

void w32PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT pointer,
                  const W32PointerMotion& motion) {
  Posted posted{makeMessage(window, message, wParam, lParam), true, motion};
  posted.message.pt = pointer;
  queue().posted.push_back(posted);
}

void w32RemovePostedFor(HWND window) {
  auto& posted = queue().posted;
  for (auto it = posted.begin(); it != posted.end();) {
    it = it->message.hwnd == window ? posted.erase(it) : it + 1;
  }
}

void w32TakeSdlEvents(bool byPump) {
  if (!w32VideoRunning()) return;
  SDL_PumpEvents();
  // Every event that has come is taken before the key state moves, so
  // that its rules know what the hands have done so far.
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) translate(event);
  w32ApplyWaitingInput(byPump);
}

// ---- Win32 calls --------------------------------------------------------------------

BOOL PeekMessageA(MSG* message, HWND window, UINT firstMessage, UINT lastMessage, UINT removeFlags) {
  if (message == nullptr) return FALSE;
  w32TakeSdlEvents(true);
  Queue& q = queue();
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!matches(it->message, window, firstMessage, lastMessage)) continue;
    *message = it->message;
    if (removeFlags & PM_REMOVE) {
      gLastTaken = *it;
      q.posted.erase(it);
      w32NoteTakenMessage(*message);
    }
    return TRUE;
  }
  const MSG quit = makeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
  if (q.quitPending && matches(quit, window, firstMessage, lastMessage)) {
    *message = quit;
    if (removeFlags & PM_REMOVE) q.quitPending = false;
    return TRUE;
  }
  if (q.posted.empty() && !q.quitPending) w32NoteQueueEmpty();
  return FALSE;
}

BOOL TranslateMessage(const MSG* message) {
  if (message == nullptr) return FALSE;
  switch (message->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const int character = w32CharacterFor(message->wParam);
      if (character != 0) {
        const UINT id = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        // The character is the next message taken, as on Windows.
        queue().posted.push_front(
            Posted{makeMessage(message->hwnd, id, static_cast<WPARAM>(character), message->lParam), false, {}});
      }
      return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      return TRUE;
    default:
      return FALSE;
  }
}

LRESULT DispatchMessageA(const MSG* message) {
  if (message == nullptr || message->hwnd == nullptr) return 0;
  // The window procedure may ask what the message carries beyond itself
  // (w32DispatchedMessageMotion): the extras of the message taken last,
  // when that is the one dispatched. A dispatch inside it has its own.
  const Posted taken = gLastTaken;
  const Posted* outer = gDispatching;
  static const Posted kNothing{};
  gDispatching = sameMessage(taken.message, *message) ? &taken : &kNothing;
  const LRESULT result = w32Send(w32FindWindow(message->hwnd), message->message, message->wParam, message->lParam);
  gDispatching = outer;
  return result;
}

bool w32DispatchedMessageMotion(W32PointerMotion* motion) {
  if (motion == nullptr || gDispatching == nullptr || !gDispatching->fromPointer) return false;
  *motion = gDispatching->motion;
  return true;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window != nullptr && !w32FindWindow(window)) return FALSE;
  w32Post(window, message, wParam, lParam);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  queue().quitPending = true;
  queue().quitCode = exitCode;
}
