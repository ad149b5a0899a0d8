// Reading shortcut files with POSIX calls: FIFOs, links, permissions,
// sparse files and descriptor counts.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "shortcut_reader.h"
#include "testing.h"

namespace favorites {
namespace {

using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;

TEST(ReadShortcutURL, ReadsFilesAndGivesNAForWhatCannotBeRead) {
  TempDir dir;
  WriteFile(dir / "ok.url", "[InternetShortcut]\r\nURL=https://ok.example/\r\n");
  WriteFile(dir / "empty.url", "");
  pindrel_testing::MakeDirs(dir / "folder.url");
  ASSERT_EQ(mkfifo((dir / "fifo.url").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/nowhere", (dir / "broken.url").c_str()), 0);
  EXPECT_EQ(ReadShortcutURL(dir / "ok.url"), "https://ok.example/");
  for (const char* name :
       {"missing.url", "empty.url", "folder.url", "fifo.url", "broken.url"}) {
    std::string problem;
    EXPECT_EQ(ReadShortcutURL(dir / name, &problem), "N/A") << name;
    EXPECT_EQ(problem, "") << name;  // nothing there to read, or no URL in it
  }
}

TEST(ReadShortcutURL, TellsWhyAFileCannotBeRead) {
  TempDir dir;
  WriteFile(dir / "closed.url", "[InternetShortcut]\nURL=u\n");
  ASSERT_EQ(chmod((dir / "closed.url").c_str(), 0), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const int status = pindrel_testing::RunUnprivileged([&] {
    std::string problem;
    const std::string url = ReadShortcutURL(dir / "closed.url", &problem);
    return url == "N/A" && problem == "Permission denied" ? 0 : 1;
  });
  ASSERT_NE(status, pindrel_testing::kCouldNotDropPrivileges);
  EXPECT_EQ(status, 0);
}

// A FIFO gives what it holds at once; a full first buffer and a read that
// then finds no more data must not lose what was read.
TEST(ReadShortcutURL, FifoGivesTheDataThatIsThere) {
  TempDir dir;
  const std::string fifo = dir / "fifo.url";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // keeps it open
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_GE(fcntl(writer, F_SETPIPE_SZ, 1 << 20), 1 << 17);
  const std::string url = "https://fifo.example/" + std::string(64 * 1024, 'f');
  const std::string text = "[InternetShortcut]\nURL=" + url + "\n";
  ASSERT_EQ(write(writer, text.data(), text.size()),
            static_cast<ssize_t>(text.size()));
  EXPECT_EQ(ReadShortcutURL(fifo), url);  // the writer is still there
  close(writer);
  close(reader);
}

TEST(ReadShortcutURL, LeavesNoFileOpen) {
  TempDir dir;
  WriteFile(dir / "a.url", "[InternetShortcut]\nURL=u\n");
  const int before = pindrel_testing::OpenFdCount();
  for (int i = 0; i < 50; ++i) ReadShortcutURL(dir / "a.url");
  ReadShortcutURL(dir.path());
  EXPECT_EQ(pindrel_testing::OpenFdCount(), before);
}

}  // namespace
}  // namespace favorites
