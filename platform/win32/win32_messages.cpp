// The message queue of the Win32 stand-in and the translation of SDL's
// window events.
#include "platform/win32/win32_messages.h"

#include <chrono>
#include <deque>

#include "platform/win32/win32_window_state.h"

namespace {

struct Queue {
  std::deque<MSG> posted;
  bool quitPending = false;
  int quitCode = 0;
};

Queue& queue() {
  static Queue q;
  return q;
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

void translate(const SDL_Event& event, bool byPump) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      translateWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      w32TakeKeyEvent(event.key, byPump);
      break;
    case SDL_MOUSEMOTION:
      w32TranslateMouseMotion(event.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      w32TakeMouseButton(event.button, byPump);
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
  queue().posted.push_back(makeMessage(window, message, wParam, lParam));
}

void w32PostAt(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT pointer) {
  MSG posted = makeMessage(window, message, wParam, lParam);
  posted.pt = pointer;
  queue().posted.push_back(posted);
}

void w32RemovePostedFor(HWND window) {
  auto& posted = queue().posted;
  for (auto it = posted.begin(); it != posted.end();) {
    it = it->hwnd == window ? posted.erase(it) : it + 1;
  }
}

void w32TakeSdlEvents(bool byPump) {
  if (!w32VideoRunning()) return;
  SDL_PumpEvents();
  // Input whose time has come since the last call goes before what comes
  // now; the later changes of bursts go after it.
  w32ApplyWaitingInput(byPump, false);
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) translate(event, byPump);
  w32ApplyWaitingInput(byPump, true);
}

// ---- Win32 calls --------------------------------------------------------------------

BOOL PeekMessageA(MSG* message, HWND window, UINT firstMessage, UINT lastMessage, UINT removeFlags) {
  if (message == nullptr) return FALSE;
  w32TakeSdlEvents(true);
  Queue& q = queue();
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!matches(*it, window, firstMessage, lastMessage)) continue;
    *message = *it;
    if (removeFlags & PM_REMOVE) {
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
            makeMessage(message->hwnd, id, static_cast<WPARAM>(character), message->lParam));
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
  return w32Send(w32FindWindow(message->hwnd), message->message, message->wParam, message->lParam);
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
