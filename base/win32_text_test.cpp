#include "win32_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace favorites {
namespace {

std::wstring CurrentFolder() {
  std::wstring folder(32768, L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
  if (!folder.empty() && folder.back() != L'\\') folder.push_back(L'\\');
  return folder;
}

// Wine lifts the classic limit of 260 characters for every path, so what
// keeps long paths working on Windows is checked here, on the conversion.
TEST(Win32Path, ShortPathsPassAsTheyAreAndLongOnesGetTheLongForm) {
  const std::string k300(300, 'n');
  const std::wstring w300(300, L'n');
  const struct {
    const char* what;
    std::string in;
    std::wstring want;
  } kCases[] = {
      {"relative", "fav/Links/a.url", L"fav\\Links\\a.url"},
      {"the current drive's root", "/*.*", L"\\*.*"},
      {"absolute, doubled separator kept",
       "C:\\fav//x.url", L"C:\\fav\\\\x.url"},
      {"a device name", "NUL", L"NUL"},
      {"UTF-8 name", "C:/caf\xC3\xA9/\xF0\x9F\x98\x80.url",
       L"C:\\caf\u00e9\\\U0001F600.url"},
      {"long absolute", "C:/" + k300 + "/a.url",
       L"\\\\?\\C:\\" + w300 + L"\\a.url"},
      {"long, made canonical", "C:/x/../" + k300 + "//./y/*.*",
       L"\\\\?\\C:\\" + w300 + L"\\y\\*.*"},
      {"long share", "//server/share/" + k300,
       L"\\\\?\\UNC\\server\\share\\" + w300},
      {"long already", "\\\\?\\C:\\" + k300, L"\\\\?\\C:\\" + w300},
      {"long relative grows by the current folder", k300 + "/a.url",
       L"\\\\?\\" + CurrentFolder() + w300 + L"\\a.url"},
      {"empty", "", L""},
  };
  for (const auto& c : kCases) EXPECT_EQ(Win32Path(c.in), c.want) << c.what;
}

// The longest path that goes as it is, and the shortest that does not.
TEST(Win32Path, TheLimitFallsAfterKMaxClassicPath) {
  const std::string at_limit = "C:\\" + std::string(kMaxClassicPath - 3, 'a');
  const std::string past_limit = at_limit + "b";
  EXPECT_EQ(Win32Path(at_limit), Widen(at_limit));
  EXPECT_EQ(Win32Path(past_limit), L"\\\\?\\" + Widen(past_limit));
}

TEST(LongPathForm, PrefixesAndTakesThePrefixOffAgain) {
  const struct {
    const wchar_t* full;
    const wchar_t* long_form;
  } kCases[] = {
      {L"C:\\a\\b", L"\\\\?\\C:\\a\\b"},
      {L"\\\\server\\share\\a", L"\\\\?\\UNC\\server\\share\\a"},
      {L"\\\\?\\C:\\a", L"\\\\?\\C:\\a"},
      {L"\\\\?\\UNC\\s\\x", L"\\\\?\\UNC\\s\\x"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(LongPathForm(c.full), c.long_form) << c.full;
  }
  EXPECT_EQ(LongPathForm(L"\\\\.\\pipe\\p"), L"\\\\.\\pipe\\p");
  EXPECT_EQ(WithoutLongPrefix(L"\\\\?\\C:\\a\\b"), L"C:\\a\\b");
  EXPECT_EQ(WithoutLongPrefix(L"\\\\?\\UNC\\server\\share\\a"),
            L"\\\\server\\share\\a");
  EXPECT_EQ(WithoutLongPrefix(L"C:\\a"), L"C:\\a");
}

TEST(SystemMessage, TheSystemsWordsWithoutFullStopOrLineEnd) {
  for (const long code :
       {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_PATH_NOT_FOUND}) {
    const std::string message = SystemMessage(static_cast<unsigned long>(code));
    ASSERT_FALSE(message.empty()) << code;
    EXPECT_NE(message.back(), '.') << message;
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
  }
  EXPECT_EQ(SystemMessage(0x2345FFFF), "error 591790079");
  // A place for a name gets the one given, never a bare "%1".
  const std::string bad_exe = SystemMessage(ERROR_BAD_EXE_FORMAT, "C:\\page.htm");
  EXPECT_EQ(bad_exe.find('%'), std::string::npos) << bad_exe;
  EXPECT_NE(bad_exe.find("'C:\\page.htm'"), std::string::npos) << bad_exe;
  EXPECT_EQ(SystemMessage(ERROR_BAD_EXE_FORMAT).find('%'), std::string::npos);
}

}  // namespace
}  // namespace favorites
