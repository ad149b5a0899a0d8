#include "dir_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan_dir.h"
#include "testing.h"

namespace favorites {
namespace {

using pindrel_testing::ListingLines;
using pindrel_testing::PageCalls;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;
using Names = std::vector<std::string>;

Names Collect(Disk& disk, const std::string& pattern, int attrs) {
  Names names;
  std::unique_ptr<DirSearch> search = disk.Search(pattern, attrs);
  DirEntry entry;
  while (search->Next(&entry)) names.push_back(entry.name);
  return names;
}

TEST(MatchesPattern, WindowsWildcards) {
  const struct { const char* name; const char* pattern; bool want; } kCases[] = {
      {"x.url", "*.URL", true},   {"X.UrL", "*.URL", true},
      {".url", "*.URL", true},    {"x.url.txt", "*.URL", false},
      {"xurl", "*.URL", false},   {"a.url.url", "*.URL", true},
      {"noext", "*.*", true},     {".", "*.*", true},
      {"abc", "a?c", true},       {"ac", "a?c", false},
      {"\xC3\xA9.url", "*.URL", true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.want)
        << c.name << " ~ " << c.pattern;
  }
}

TEST(CompareNames, AsciiFoldedThenRawBytes) {
  Names names = {"b", "_x", "B", "a", "A", "~", "Z", "[", "\xC3\xA9", "ab", "a.url"};
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return CompareNames(a, b) < 0;
  });
  // Letters fold to upper case, so "_" (0x5F) and "~" come after them.
  EXPECT_EQ(names, (Names{"A", "a", "a.url", "ab", "B", "b", "Z", "[", "_x",
                          "~", "\xC3\xA9"}));
}

TEST(SystemDisk, SearchesListSortedAndFilterByPattern) {
  TempDir dir;
  for (const char* name : {"b.url", "A.URL", "c.Url", ".url", ".hidden.url",
                           "notes.txt", "Sub"}) {
    WriteFile(dir / name, "");
  }
  unlink((dir / "Sub").c_str());
  pindrel_testing::MakeDirs(dir / "Sub");
  pindrel_testing::MakeDirs(dir / "dir.url");
  ASSERT_EQ(symlink("nowhere", (dir / "broken.url").c_str()), 0);

  std::unique_ptr<Disk> disk = MakeSystemDisk();
  EXPECT_EQ(Collect(*disk, dir.path() + "/*.*", kAttrDirectory),
            (Names{".", "..", ".hidden.url", ".url", "A.URL", "b.url",
                   "broken.url", "c.Url", "dir.url", "notes.txt", "Sub"}));
  EXPECT_EQ(Collect(*disk, dir.path() + "/*.URL", kAttrAnyFile),
            (Names{".hidden.url", ".url", "A.URL", "b.url", "broken.url",
                   "c.Url", "dir.url"}));
}

TEST(SystemDisk, UnreadableFoldersYieldNothing) {
  TempDir dir;
  WriteFile(dir / "file.url", "");
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  EXPECT_TRUE(Collect(*disk, dir / "missing/*.*", kAttrDirectory).empty());
  EXPECT_TRUE(Collect(*disk, dir / "file.url/*.URL", kAttrAnyFile).empty());
  EXPECT_TRUE(Collect(*disk, dir / (std::string(5000, 'x') + "/*.*"),
                      kAttrDirectory).empty());
}

TEST(SystemDisk, EmptyPathSearchesTheRoot) {
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  const Names names = Collect(*disk, "/*.*", kAttrDirectory);
  EXPECT_NE(std::find(names.begin(), names.end(), "tmp"), names.end());
}

// Runs a Scan of `root` with the machine's own disk.
std::vector<std::string> Scan(const std::string& root) {
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  ListingLines listing;
  PageCalls page;
  const bool generate_mode = false;
  ScanDir("", root, 0, ScanContext{*disk, listing, page, generate_mode});
  return listing.lines;
}

TEST(SystemDisk, LinkCyclesEndAndEveryFolderIsEnteredOnce) {
  TempDir dir;
  const std::string root = dir / "fav";
  WriteFile(root + "/top.url", "[InternetShortcut]\nURL=t\n");
  WriteFile(root + "/A/a.url", "[InternetShortcut]\nURL=a\n");
  ASSERT_EQ(symlink("..", (root + "/A/up").c_str()), 0);       // to the root
  ASSERT_EQ(symlink("../A", (root + "/A/self").c_str()), 0);   // to itself
  ASSERT_EQ(symlink("A", (root + "/B").c_str()), 0);           // a second way in
  ASSERT_EQ(symlink(root.c_str(), (root + "/C").c_str()), 0);  // absolute
  WriteFile(dir / "outside/o.url", "[InternetShortcut]\nURL=o\n");
  ASSERT_EQ(symlink((dir / "outside").c_str(), (root + "/D").c_str()), 0);
  EXPECT_EQ(Scan(root), (std::vector<std::string>{
                            "   *A", "     a", "     =  a",
                            "   *D", "     o", "     =  o",
                            " top", " =  t"}));
}

TEST(SystemDisk, ScanOfADeepTreeEnds) {
  TempDir dir;
  std::string path = dir / "r";
  for (int i = 0; i < 300; ++i) path += "/d";
  pindrel_testing::MakeDirs(path);
  WriteFile(path + "/x.url", "[InternetShortcut]\nURL=deep\n");
  const std::vector<std::string> lines = Scan(dir / "r");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], std::string(1200, ' ') + " =  deep");
}

TEST(SystemDisk, LinkFarmEntersEveryFolderOnce) {
  TempDir dir;
  const std::string root = dir / "fav";
  constexpr int kFolders = 6;
  for (int i = 0; i < kFolders; ++i) {
    const std::string folder = root + "/F" + std::to_string(i);
    WriteFile(folder + "/s.url", "[InternetShortcut]\nURL=u\n");
    ASSERT_EQ(symlink("..", (folder + "/up").c_str()), 0);
    for (int j = 0; j < kFolders; ++j) {
      if (j == i) continue;
      const std::string target = "../F" + std::to_string(j);
      ASSERT_EQ(symlink(target.c_str(), (folder + "/to" + std::to_string(j)).c_str()), 0);
    }
  }
  std::vector<std::string> headings;
  for (const std::string& line : Scan(root)) {
    if (line.find('*') != std::string::npos) headings.push_back(line);
  }
  // Each folder shows once, under the name of the first way in: F0 reaches
  // F1 through its link to1, F1 reaches F2 through to2, and so on.
  EXPECT_EQ(headings, (std::vector<std::string>{
                          std::string(23, ' ') + "*to5", std::string(19, ' ') + "*to4",
                          std::string(15, ' ') + "*to3", std::string(11, ' ') + "*to2",
                          std::string(7, ' ') + "*to1", "   *F0"}));
}

// The walk ends where paths grow too long for the system, keeping what it
// reached on the way, without running out of stack.
TEST(SystemDisk, TreeDeeperThanThePathLimitEnds) {
  TempDir dir;
  int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  constexpr int kLevels = 2200;  // "/d" each: far past PATH_MAX
  for (int level = 1; level <= kLevels; ++level) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << level;
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    if (level == 10 || level == kLevels) {
      const int file = openat(fd, "x.url", O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(file, 0);
      ASSERT_EQ(write(file, "[InternetShortcut]\nURL=u\n", 24), 24);
      close(file);
    }
  }
  close(fd);
  const std::vector<std::string> lines = Scan(dir.path());
  ASSERT_EQ(lines.size(), 3u);  // only the shortcut at level 10
  EXPECT_EQ(lines[0], std::string(38, ' ') + " *d");
}

TEST(SystemDisk, SearchHoldsNoDescriptorOpen) {
  TempDir dir;
  WriteFile(dir / "a.url", "");
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  const int before = pindrel_testing::OpenFdCount();
  std::unique_ptr<DirSearch> search = disk->Search(dir.path() + "/*.*", kAttrDirectory);
  EXPECT_EQ(pindrel_testing::OpenFdCount(), before);
}

}  // namespace
}  // namespace favorites
