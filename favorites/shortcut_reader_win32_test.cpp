// Reading shortcut files with Win32 calls: binary reads, files held by other
// programs, huge files and handles left behind.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "shortcut_reader.h"
#include "testing.h"
#include "testing_win32.h"
#include "win32_text.h"

namespace favorites {
namespace {

using pindrel_testing::Native;
using pindrel_testing::NothingHolds;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;

std::string Utf16Le(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (const char16_t u : text) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

// The bytes are read as they are: no text mode to stop at 0x1A (the low
// byte of U+011A in UTF-16) or to fold CR LF.
TEST(ReadShortcutURL, ReadsTheFilesBytesAndGivesNAForWhatCannotBeRead) {
  TempDir dir;
  WriteFile(dir / "utf16.url",
            Utf16Le(u"[InternetShortcut]\r\nURL=http://\u011a\u1a1a.example/\r\n"));
  WriteFile(dir / "ctrlz.url", "[InternetShortcut]\r\nX=\x1a\r\nURL=after\r\n");
  WriteFile(dir / "empty.url", "");
  pindrel_testing::MakeDirs(dir / "folder.url");
  EXPECT_EQ(ReadShortcutURL(dir / "utf16.url"),
            "http://\xC4\x9A\xE1\xA8\x9A.example/");
  EXPECT_EQ(ReadShortcutURL(dir / "ctrlz.url"), "after");
  for (const char* name : {"missing.url", "empty.url", "folder.url",
                           "missing/x.url"}) {
    std::string problem;
    EXPECT_EQ(ReadShortcutURL(dir / name, &problem), "N/A") << name;
    EXPECT_EQ(problem, "") << name;  // nothing there to read, or no URL in it
  }
}

TEST(ReadShortcutURL, HiddenAndReadOnlyFilesAreRead) {
  TempDir dir;
  WriteFile(dir / "a.url", "[InternetShortcut]\r\nURL=u\r\n");
  ASSERT_TRUE(pindrel_testing::SetAttributes(
      dir / "a.url", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ReadShortcutURL(dir / "a.url"), "u");
}

// A file that another program holds without sharing it: "N/A", and the
// system's reason. A program that only keeps others from writing does not
// stop the reading.
TEST(ReadShortcutURL, TellsWhyAFileHeldByAnotherProgramCannotBeRead) {
  TempDir dir;
  WriteFile(dir / "locked.url", "[InternetShortcut]\r\nURL=l\r\n");
  WriteFile(dir / "shared.url", "[InternetShortcut]\r\nURL=s\r\n");
  pindrel_testing::HeldByAnotherProcess locked(dir / "locked.url", true);
  pindrel_testing::HeldByAnotherProcess shared(dir / "shared.url");
  ASSERT_TRUE(locked.holding() && shared.holding());
  std::string problem;
  EXPECT_EQ(ReadShortcutURL(dir / "locked.url", &problem), "N/A");
  EXPECT_EQ(problem, SystemMessage(ERROR_SHARING_VIOLATION));
  problem.clear();
  EXPECT_EQ(ReadShortcutURL(dir / "shared.url", &problem), "s");
  EXPECT_EQ(problem, "");
}

TEST(ReadShortcutURL, LeavesNoFileOpen) {
  TempDir dir;
  WriteFile(dir / "a.url", "[InternetShortcut]\r\nURL=u\r\n");
  pindrel_testing::MakeDirs(dir / "folder.url");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadShortcutURL(dir / "a.url"), "u");
  ReadShortcutURL(dir / "folder.url");
  EXPECT_TRUE(NothingHolds(dir / "a.url"));
  EXPECT_TRUE(NothingHolds(dir / "folder.url"));
}

}  // namespace
}  // namespace favorites
