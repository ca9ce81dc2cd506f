// Dialog and shell stand-ins: a log line and the cancelled answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_log.h"

namespace {

// A function-local static, so the vector exists before the first sink call from any test.
std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}

// Log sink that copies each line it is handed into logLines().
void captureLine(const char* line) { logLines().push_back(line); }

bool gDialogProcedureCalled = false;

INT_PTR dialogProcedure(HWND, UINT, WPARAM, LPARAM) {
  gDialogProcedureCalled = true;
  return TRUE;
}

class DialogTest : public ::testing::Test {
 protected:
  // Each test starts with no captured lines and the capturing sink installed; TearDown sets the
  // sink back to null so no later test writes into this vector.
  void SetUp() override {
    logLines().clear();
    w32SetLogSink(captureLine);
  }
  void TearDown() override { w32SetLogSink(nullptr); }

  // True only if exactly one line was logged and it contains part; a second line, even a matching
  // one, fails.
  static bool loggedOnce(const char* part) {
    return logLines().size() == 1 && logLines()[0].find(part) != std::string::npos;
  }
};

TEST_F(DialogTest, ResourceDialogIsCancelledWithoutRunningItsProcedure) {
  gDialogProcedureCalled = false;
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(137), nullptr, dialogProcedure, 0), IDCANCEL);
  EXPECT_FALSE(gDialogProcedureCalled);
  EXPECT_TRUE(loggedOnce("137"));
}

TEST_F(DialogTest, OpenFileDialogIsCancelledAndLeavesTheBuffer) {
  char file[512] = "unchanged";
  OPENFILENAMEA request = {};
  request.lStructSize = sizeof request;
  // The filter list is pairs of NUL-terminated strings ended by an extra NUL; the test expects its
  // first description in the log.
  request.lpstrFilter = "Maps (*.gin)\0*.gin\0\0";
  request.nFilterIndex = 1;
  request.lpstrFile = file;
  request.nMaxFile = sizeof file;
  request.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  EXPECT_FALSE(GetOpenFileNameA(&request));
  EXPECT_STREQ(file, "unchanged");
  EXPECT_TRUE(loggedOnce("Maps (*.gin)"));
}

TEST_F(DialogTest, MessageBoxAnswersAsIfEscapeWasPressed) {
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {{MB_OK, IDOK},          {MB_OKCANCEL, IDCANCEL},       {MB_YESNO, IDNO},
                        {MB_YESNOCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT}, {MB_RETRYCANCEL, IDCANCEL},
                        {MB_OK | 0x10u, IDOK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    logLines().clear();
    // Each case clears the log first, so every call must write exactly one line naming both the
    // caption and the text.
    EXPECT_EQ(MessageBoxA(nullptr, "Device lost", "Morvane", c.type), c.answer);
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("Morvane"), std::string::npos);
    EXPECT_NE(logLines()[0].find("Device lost"), std::string::npos);
  }
}

TEST_F(DialogTest, ShellOpenLogsTheAddressAndReportsNothingOpened) {
  HINSTANCE result = ShellExecuteA(nullptr, "Open", "https://example.invalid/buy", nullptr, nullptr, 0);
  // Win32 treats a ShellExecute result of 32 or less as failure, so this checks that nothing is
  // reported as opened.
  EXPECT_LE(reinterpret_cast<intptr_t>(result), 32);
  EXPECT_TRUE(loggedOnce("https://example.invalid/buy"));
}

}  // namespace
