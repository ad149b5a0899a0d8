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
  Names names = {"b", "_x", "B", "a", "A", "~", "Z", "[", "\xC3\xA9", "ab", "a.url"};
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return CompareNames(a, b) < 0;
  });
  // Letters fold to upper case, so "_" (0x5F) and "~" come after them.
  EXPECT_EQ(names, (Names{"A", "a", "a.url", "ab", "B", "b", "Z", "[", "_x",
                          "~", "\xC3\xA9"}));
}

// Links inside the tree are not followed, so every folder stands where it
// really is; links out of it are followed, each outside folder once.
TEST(SystemDisk, LinksLeadOutOfTheTreeButNeverBackIntoIt) {
  TempDir dir;
  const std::string root = dir / "fav";
  auto shortcut = [](const std::string& path, const std::string& url) {
    WriteFile(path, pindrel_testing::ShortcutText(url));
  };
  shortcut(root + "/top.url", "t");
  shortcut(root + "/Work/w.url", "w");
  shortcut(root + "/Archive/a.url", "a");
  shortcut(dir / "outside/O1/o.url", "o");
  shortcut(dir / "outside/O2/p.url", "p");
  const struct {
    std::string target;
    std::string at;
  } kLinks[] = {
      {"../Work", root + "/Archive/current"},  // inside: Work stays Work
      {"..", root + "/Up"},                    // holds the root
      {root, root + "/Root"},                  // the root itself, absolute
      {"../O2", dir / "outside/O1/loop"},      // a cycle outside the tree
      {"../O1", dir / "outside/O2/back"},
      {root + "/Work", dir / "outside/O2/in"},  // and back into the tree
      {"../outside/O1", root + "/Ext1"},  // two ways to one outside folder
      {dir / "outside/O1", root + "/Ext2"},
  };
  for (const auto& link : kLinks) {
    if (!pindrel_testing::MakeFolderLink(link.target, link.at)) {
      GTEST_SKIP() << "this system makes no links to folders here";
    }
  }
  // In name order (as Linux sorts and NTFS and wine list): Archive, Ext1,
  // Ext2, Root, Up, Work. Ext1 enters O1 and from there O2, whose links lead
  // back to O1 and into the tree: neither is taken. Ext2 reaches O1 again:
  // nothing. One disk serves both walks.
  const Names kWant = {
      "   *Archive",   "     a",       "     =  a",
      "       *loop",  "         p",   "         =  p",
      "   *Ext1",      "     o",       "     =  o",
      "   *Work",      "     w",       "     =  w",
      " top",          " =  t"};
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  for (int walk = 1; walk <= 2; ++walk) {
    pindrel_testing::ListingLines listing;
    pindrel_testing::PageCalls page;
    const bool generate_mode = false;
    ScanDir("", root, 0, ScanContext{*disk, listing, page, generate_mode});
    EXPECT_EQ(listing.lines, kWant) << "walk " << walk;
  }
  // A root reached through a link is the same tree.
  ASSERT_TRUE(pindrel_testing::MakeFolderLink(root, dir / "via"));
  EXPECT_EQ(pindrel_testing::ScanWithSystemDisk(dir / "via"), kWant);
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

TEST(SystemDisk, ScanOfADeepTreeEnds) {
  TempDir dir;
  std::string path = dir / "r";
  for (int i = 0; i < 300; ++i) path += "/d";
  pindrel_testing::MakeDirs(path);
  WriteFile(path + "/x.url", "[InternetShortcut]\nURL=deep\n");
  const std::vector<std::string> lines = pindrel_testing::ScanWithSystemDisk(dir / "r");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], std::string(1200, ' ') + " =  deep");
}

}  // namespace
}  // namespace favorites
