/*
 * Checks wildcard matching and name order as plain functions, then the system disk on real files
 * in a temporary directory. Each disk test builds its own tree first; one expects folders that
 * cannot be opened to give empty results, the other that a very deep tree is walked to its bottom.
 */
#include "dir_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan_dir.h"
#include "testing.h"

namespace favorites {
namespace {

using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;
using Names = std::vector<std::string>;
using pindrel_testing::Collect;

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
  // "A" and "a" tie once folded, so the raw bytes 0x41 and 0x61 decide. The 0xC3 name comes last
  // only if bytes compare as unsigned.
  Names names = {"b", "_x", "B", "a", "A", "~", "Z", "[", "\xC3\xA9", "ab", "a.url"};
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return CompareNames(a, b) < 0;
  });
  // Letters fold to upper case, so "_" (0x5F) and "~" come after them.
  EXPECT_EQ(names, (Names{"A", "a", "a.url", "ab", "B", "b", "Z", "[", "_x",
                          "~", "\xC3\xA9"}));
}

TEST(SystemDisk, UnreadableFoldersYieldNothing) {
  TempDir dir;
  WriteFile(dir / "file.url", "");
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  EXPECT_TRUE(Collect(*disk, dir / "missing/*.*", kAttrDirectory).empty());
  // A plain file stands where the folder should be; the next path fails differently, through a
  // name of 5000 bytes, longer than a file system takes.
  EXPECT_TRUE(Collect(*disk, dir / "file.url/*.URL", kAttrAnyFile).empty());
  EXPECT_TRUE(Collect(*disk, dir / (std::string(5000, 'x') + "/*.*"),
                      kAttrDirectory).empty());
}

TEST(SystemDisk, ScanOfADeepTreeEnds) {
  TempDir dir;
  std::string path = dir / "r";
  for (int i = 0; i < 300; ++i) path += "/d";
  pindrel_testing::MakeDirs(path);
  WriteFile(path + "/x.url", "[InternetShortcut]\nURL=deep\n");
  const std::vector<std::string> lines = pindrel_testing::ScanWithSystemDisk(dir / "r");
  ASSERT_EQ(lines.size(), 3u);
  // The link lies 300 folders below the root: 300 times four spaces of indent make 1200.
  EXPECT_EQ(lines[2], std::string(1200, ' ') + " =  deep");
}

}  // namespace
}  // namespace favorites
