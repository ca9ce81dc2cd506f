// Dialogs and the shell of the Win32 stand-in. There are no dialog
// resources or system dialogs on Linux: each call writes a log line (see
// win32_log.h) and gives the answer of a dialog the user cancelled.
#pragma once

#include "platform/win32/win32_types.h"
#include "platform/win32/win32_window.h"

typedef INT_PTR (*DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog and message-box results.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Message-box button sets (low four bits of the type).
#define MB_OK 0x0u
#define MB_OKCANCEL 0x1u
#define MB_ABORTRETRYIGNORE 0x2u
#define MB_YESNOCANCEL 0x3u
#define MB_YESNO 0x4u
#define MB_RETRYCANCEL 0x5u
#define MB_CANCELTRYCONTINUE 0x6u

// Open-file flags.
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u

// ShellExecuteA results of 32 and below are failures.
#define SE_ERR_NOASSOC 31

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  LPCSTR lpTemplateName;
};

// Logs the dialog's resource and returns IDCANCEL without calling the
// dialog procedure.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM initParam);
// Logs the filter and returns FALSE (cancelled); the file buffer is left
// as it was.
BOOL GetOpenFileNameA(OPENFILENAMEA* request);
// Logs caption and text and returns the answer of the Escape key: IDCANCEL
// where the box has a Cancel button, IDOK for MB_OK, IDNO for MB_YESNO and
// IDABORT for MB_ABORTRETRYIGNORE.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Logs the verb and the file (the product page's address) without opening
// anything, and returns SE_ERR_NOASSOC: nothing was opened.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder,
                        int showCommand);
