// The page on real files with Win32 calls: the system's error codes, files
// held by other programs, standard output, character devices, sharing and
// handles left behind.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "html_writer.h"
#include "in_out_error.h"
#include "generate_on_disk.h"
#include "testing.h"
#include "testing_win32.h"

namespace favorites {
namespace {

using pindrel_testing::ListingLines;
using pindrel_testing::Native;
using pindrel_testing::NothingHolds;
using pindrel_testing::ReadFile;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;

using pindrel_testing::GenerateOnDisk;

// The codes are the system's own, and a failed create changes nothing.
TEST_F(GenerateOnDisk, FailedCreatesRaiseTheSystemsCodesAndChangeNothing) {
  WriteFile(dir_ / "folder.htm/inside", "kept");
  WriteFile(dir_ / "ro.htm", "read-only");
  ASSERT_TRUE(pindrel_testing::SetAttributes(dir_ / "ro.htm", FILE_ATTRIBUTE_READONLY));
  // Wine keeps the read-only attribute as the file's permissions, which do
  // not bind the superuser: the case counts only where the system keeps it.
  const HANDLE probe = CreateFileW(Native(dir_ / "ro.htm").c_str(), GENERIC_WRITE,
                                   0, nullptr, OPEN_EXISTING, 0, nullptr);
  const bool read_only_kept = probe == INVALID_HANDLE_VALUE;
  if (!read_only_kept) CloseHandle(probe);
  WriteFile(dir_ / "held.htm", "held");
  pindrel_testing::HeldByAnotherProcess held(dir_ / "held.htm");
  ASSERT_TRUE(held.holding());
  const struct {
    std::string path;
    int code;
  } kCases[] = {
      {dir_ / "missing/page.htm", ERROR_PATH_NOT_FOUND},  // 3
      {dir_ / "fav/a.url/page.htm", ERROR_PATH_NOT_FOUND},
      {dir_ / "folder.htm", ERROR_ACCESS_DENIED},          // 5
      {dir_ / "ro.htm", ERROR_ACCESS_DENIED},
      {dir_ / "held.htm", ERROR_SHARING_VIOLATION},        // 32
      {dir_ / "a<b.htm", ERROR_INVALID_NAME},              // 123
  };
  for (const auto& c : kCases) {
    if (c.path.ends_with("ro.htm") && !read_only_kept) continue;
    EXPECT_EQ(GenerateInto(c.path), c.code) << c.path;
  }
  EXPECT_EQ(ReadFile(dir_ / "folder.htm/inside"), "kept");
  EXPECT_EQ(ReadFile(dir_ / "ro.htm"), "read-only");
  EXPECT_EQ(ReadFile(dir_ / "held.htm"), "held");
  EXPECT_EQ(GetFileAttributesW(Native(dir_ / "missing").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(pindrel_testing::NamesIn(dir_.path()),
            (std::vector<std::string>{"fav", "folder.htm", "held.htm", "ro.htm"}));
  EXPECT_STREQ(EInOutError(ERROR_PATH_NOT_FOUND).what(), "Invalid filename");
  EXPECT_STREQ(EInOutError(ERROR_SHARING_VIOLATION).what(), "I/O error 32");
}

// While the page is written, the old one stays as it was, and the new one
// beside it may be read by others but not written.
TEST_F(GenerateOnDisk, OthersMayReadThePageButNotWriteIt) {
  const std::string out = dir_ / "page.htm";
  WriteFile(out, "the page before");
  bool generate_mode = false;
  HtmlWriter html_out(SystemOutput(), generate_mode);
  html_out.OpenHTML(out);
  auto opens = [&](const std::string& path, DWORD access) {
    const HANDLE h = CreateFileW(Native(path).c_str(), access,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(h);
    return DWORD{0};
  };
  EXPECT_EQ(ReadFile(out), "the page before");
  const std::vector<std::string> names = pindrel_testing::NamesIn(dir_.path());
  ASSERT_EQ(names.size(), 3u);
  const std::string temp = dir_ / names[0];
  EXPECT_TRUE(names[0].starts_with(".page.htm.") && names[0].ends_with(".tmp")) << names[0];
  EXPECT_EQ(opens(temp, GENERIC_READ), 0u);
  EXPECT_EQ(opens(temp, GENERIC_WRITE), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  html_out.CloseHTML();
  EXPECT_EQ(ReadFile(out), std::string(kPageHead1) + "\r\n" + std::string(kPageCharset) +
                               "\r\n" + std::string(kPageHead2) + "\r\n" +
                               std::string(kPageTail) + "\r\n");
  EXPECT_EQ(opens(out, GENERIC_WRITE), 0u);
  EXPECT_EQ(pindrel_testing::NamesIn(dir_.path()),
            (std::vector<std::string>{"fav", "page.htm"}));
}

// A page that another program has open, sharing it for reading and writing
// but not for deleting, cannot be replaced: the Generate fails with the
// system's code, the old page stays as it was, and the new one is not left
// beside it. Once the page is let go, it is replaced.
TEST_F(GenerateOnDisk, APageThatCannotBeReplacedStaysAsItWas) {
  const std::string out = dir_ / "page.htm";
  WriteFile(out, "the page before");
  const HANDLE held = CreateFileW(Native(out).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const int code = GenerateInto(out);
  CloseHandle(held);
  EXPECT_TRUE(code == ERROR_SHARING_VIOLATION || code == ERROR_UNABLE_TO_REMOVE_REPLACED)
      << code;
  EXPECT_EQ(ReadFile(out), "the page before");
  EXPECT_EQ(pindrel_testing::NamesIn(dir_.path()),
            (std::vector<std::string>{"fav", "page.htm"}));
  EXPECT_EQ(GenerateInto(out), 0);
  EXPECT_EQ(ReadFile(out), pindrel_testing::kOneLinkPage);
}

// Standard output for a moment set to `h`.
class StdoutSetTo {
 public:
  explicit StdoutSetTo(HANDLE h) : saved_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    SetStdHandle(STD_OUTPUT_HANDLE, h);
  }
  ~StdoutSetTo() { SetStdHandle(STD_OUTPUT_HANDLE, saved_); }

 private:
  HANDLE saved_;
};

TEST_F(GenerateOnDisk, NoStandardOutputIs105AndWritesNothing) {
  for (const HANDLE none : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    StdoutSetTo no_stdout(none);
    EXPECT_EQ(GenerateInto(""), kCodeNoStdHandle);
  }
  EXPECT_STREQ(EInOutError(kCodeNoStdHandle).what(), "I/O error 105");
}

// A pipe whose reader has gone fails the write with the system's code
// (ERROR_NO_DATA, or ERROR_PIPE_NOT_CONNECTED under wine).
TEST_F(GenerateOnDisk, StandardOutputWithoutAReaderFailsWithTheSystemsCode) {
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  CloseHandle(read_end);
  for (int i = 0; i < 20; ++i) {
    WriteFile(dir_ / ("fav/more" + std::to_string(i) + ".url"),
              pindrel_testing::ShortcutText("https://more.example/"));
  }
  int code;
  {
    StdoutSetTo to_pipe(write_end);
    code = GenerateInto("");
  }
  CloseHandle(write_end);
  EXPECT_TRUE(code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED) << code;
}

// A character device gets each line at its end; a disk file does not count
// as one. The page goes to NUL, a character device, without an error.
TEST(SystemOutput, CharacterDevicesAreToldApart) {
  TempDir dir;
  IoStatus status;
  std::unique_ptr<OutputFile> nul = SystemOutput().Create("NUL", &status);
  ASSERT_NE(nul, nullptr) << status.code;
  EXPECT_TRUE(nul->IsCharDevice());
  EXPECT_TRUE(nul->Write("x\r\n").ok());
  EXPECT_TRUE(nul->Close().ok());
  std::unique_ptr<OutputFile> file = SystemOutput().Create(dir / "f.htm", &status);
  ASSERT_NE(file, nullptr) << status.code;
  EXPECT_FALSE(file->IsCharDevice());
  EXPECT_TRUE(file->Close().ok());
  EXPECT_TRUE(NothingHolds(dir / "f.htm"));
}

// Standard output that is a console gets the bytes as the text they spell,
// also where one character's bytes come in two writes, as they do where a
// line fills a block. Needs a console: under wine, a terminal to run in.
TEST(SystemOutput, AConsoleShowsTheTextTheBytesSpell) {
  const HANDLE console = CreateConsoleScreenBuffer(
      GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (console == INVALID_HANDLE_VALUE) {
    GTEST_SKIP() << "no console here; under wine, run this in a terminal";
  }
  {
    StdoutSetTo to_console(console);
    IoStatus status;
    std::unique_ptr<OutputFile> out = SystemOutput().Create("", &status);
    ASSERT_NE(out, nullptr) << status.code;
    EXPECT_TRUE(out->IsCharDevice());
    EXPECT_TRUE(out->Write("caf\xC3").ok());
    EXPECT_TRUE(out->Write("\xA9 \xCE\xA9 \xF0\x9F").ok());
    EXPECT_TRUE(out->Write("\x98\x80 \xFF.\r\n").ok());
    EXPECT_TRUE(out->Write("end\xE6\x97").ok());  // cut short by the close
    EXPECT_TRUE(out->Close().ok());
  }
  auto line = [&](SHORT y, size_t cells) {
    std::wstring shown(cells, L' ');
    DWORD n = 0;
    EXPECT_TRUE(ReadConsoleOutputCharacterW(console, shown.data(),
                                            static_cast<DWORD>(cells), COORD{0, y}, &n));
    shown.resize(n);
    return shown;
  };
  // Each half of the emoji takes a cell of its own.
  EXPECT_EQ(line(0, 12), L"caf\u00e9 \u03a9 \U0001F600 \uFFFD.");
  EXPECT_EQ(line(1, 5), L"end\uFFFD\uFFFD");
  CloseHandle(console);
}

// Dropping a file without Close() releases it too, and takes back what it
// wrote: the old file stays, and the new one goes.
TEST(SystemOutput, ReleasedFilesAreLetGo) {
  TempDir dir;
  WriteFile(dir / "f.htm", "before");
  IoStatus status;
  std::unique_ptr<OutputFile> file = SystemOutput().Create(dir / "f.htm", &status);
  ASSERT_NE(file, nullptr) << status.code;
  EXPECT_TRUE(file->Write(std::string(300, 'x')).ok());
  const std::vector<std::string> names = pindrel_testing::NamesIn(dir.path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_FALSE(NothingHolds(dir / names[0]));
  file.reset();
  EXPECT_TRUE(NothingHolds(dir / "f.htm"));
  EXPECT_EQ(ReadFile(dir / "f.htm"), "before");
  EXPECT_EQ(pindrel_testing::NamesIn(dir.path()), std::vector<std::string>{"f.htm"});
}

}  // namespace
}  // namespace favorites
