// Dialogs and the shell of the Win32 stand-in: a log line and the answer
// of a cancelled dialog.
#include "platform/win32/win32_dialogs.h"

#include "platform/win32/win32_log.h"

namespace {

const char* textOr(LPCSTR text, const char* fallback) { return text != nullptr ? text : fallback; }

}  // namespace

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM initParam) {
  if (templateName != nullptr && IS_INTRESOURCE(templateName)) {
    w32Log("Win32 stand-in: dialog box %u has no resource here; cancelled",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(templateName)));
  } else {
    w32Log("Win32 stand-in: dialog box \"%s\" has no resource here; cancelled", textOr(templateName, ""));
  }
  return IDCANCEL;
}

BOOL GetOpenFileNameA(OPENFILENAMEA* request) {
  // The filter list is pairs of texts ended by an empty text; its first
  // description is enough to tell the dialogs apart in the log.
  const char* filter = request != nullptr ? textOr(request->lpstrFilter, "") : "";
  w32Log("Win32 stand-in: open-file dialog (%s) is not available; cancelled", filter);
  return FALSE;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  w32Log("Win32 stand-in: message box \"%s\": %s", textOr(caption, "Error"), textOr(text, ""));
  switch (type & 0xFu) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
  }
}

HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder,
                        int showCommand) {
  w32Log("Win32 stand-in: shell \"%s\" of %s was not carried out", textOr(verb, "open"), textOr(file, ""));
  return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(SE_ERR_NOASSOC));
}
