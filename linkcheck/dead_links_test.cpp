#include "dead_links.h"

#include <gtest/gtest.h>

#include "civil_time.h"
#include "scan_dir.h"
#include "shortcut_reader.h"
#include "testing.h"

namespace favorites {
namespace {

DeadLinks Make(DeadMode mode, LinkClassSet dead = DefaultDeadClasses()) {
  return DeadLinks(mode, dead,
                   {{"http://gone/", LinkClass::kGone},
                    {"http://nohost/", LinkClass::kNoHost},
                    {"http://home/x", LinkClass::kHome},
                    {"http://ok/", LinkClass::kOk}});
}

TEST(DeadLinks, EachModeActsOnTheDeadClassesOnly) {
  std::string archive;
  const long long kSaved = 1104537600;  // 2005-01-01T00:00:00Z
  const struct { DeadMode mode; const char* url; LinkFate want; } kCases[] = {
      {DeadMode::kKeep, "http://gone/", LinkFate::kAsIs},
      {DeadMode::kMark, "http://gone/", LinkFate::kMarked},
      {DeadMode::kMark, "http://nohost/", LinkFate::kMarked},
      {DeadMode::kMark, "http://home/x", LinkFate::kAsIs},
      {DeadMode::kMark, "http://ok/", LinkFate::kAsIs},
      {DeadMode::kMark, "http://never-checked/", LinkFate::kAsIs},
      {DeadMode::kDrop, "http://gone/", LinkFate::kDropped},
      {DeadMode::kDrop, "http://ok/", LinkFate::kAsIs},
      {DeadMode::kArchive, "http://nohost/", LinkFate::kArchived},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Make(c.mode).Decide(c.url, kSaved, &archive), c.want) << c.url;
  }
  EXPECT_EQ(archive, "https://web.archive.org/web/20050101000000/http://nohost/");
  LinkClassSet with_home = DefaultDeadClasses();
  with_home.Add(LinkClass::kHome);
  EXPECT_EQ(Make(DeadMode::kDrop, with_home).Decide("http://home/x", 0, &archive),
            LinkFate::kDropped);
}

// The tally says what an output's decisions came to, and how many of its
// links the results knew; a preview is not counted.
TEST(DeadLinks, TalliesWhatItDecided) {
  std::string archive;
  const DeadLinks dead = Make(DeadMode::kArchive);
  for (const char* url : {"http://gone/", "http://ok/", "http://never-checked/", "http://nohost/"}) {
    dead.Decide(url, 0, &archive);
  }
  dead.Decide("http://gone/", 0, &archive, Tally::kPreview);
  EXPECT_EQ(dead.tally().decided, 4u);
  EXPECT_EQ(dead.tally().known, 3u);
  EXPECT_EQ(dead.tally().archived, 2u);
  EXPECT_EQ(dead.tally().marked + dead.tally().dropped, 0u);
}

// A moved link followed goes to its final URL, its own fragment kept; the
// dead classes decide first; only web URLs are followed; keep follows none.
TEST(DeadLinks, FollowsMovedLinksWhenAsked) {
  const std::unordered_map<std::string, LinkClass> classes = {
      {"http://old.test/a", LinkClass::kMoved},
      {"http://old.test/b", LinkClass::kMoved},
      {"http://old.test/c", LinkClass::kMoved},
      {"http://ok.test/", LinkClass::kOk}};
  const std::unordered_map<std::string, std::string> final_urls = {
      {"http://old.test/a", "https://new.test/a"},
      {"http://old.test/b", "javascript:alert(1)"},
      {"http://ok.test/", "https://elsewhere.test/"}};
  const struct {
    MovedMode moved;
    LinkClassSet dead;
    const char* url;
    LinkFate want;
    const char* new_url;
  } kCases[] = {
      {MovedMode::kFollow, DefaultDeadClasses(), "http://old.test/a", LinkFate::kFollowed,
       "https://new.test/a"},
      {MovedMode::kFollow, DefaultDeadClasses(), "HTTP://OLD.test/a#part", LinkFate::kFollowed,
       "https://new.test/a#part"},
      {MovedMode::kFollow, DefaultDeadClasses(), "http://old.test/b", LinkFate::kAsIs, ""},
      {MovedMode::kFollow, DefaultDeadClasses(), "http://old.test/c", LinkFate::kAsIs, ""},
      {MovedMode::kFollow, DefaultDeadClasses(), "http://ok.test/", LinkFate::kAsIs, ""},
      {MovedMode::kKeep, DefaultDeadClasses(), "http://old.test/a", LinkFate::kAsIs, ""},
      {MovedMode::kFollow, *ParseLinkClassList("gone,moved"), "http://old.test/a",
       LinkFate::kMarked, ""},
  };
  for (const auto& c : kCases) {
    DeadLinks dead(DeadMode::kMark, c.dead, classes);
    dead.SetMoved(c.moved, final_urls);
    std::string new_url;
    EXPECT_EQ(dead.Decide(c.url, 0, &new_url), c.want) << c.url;
    EXPECT_EQ(new_url, c.new_url) << c.url;
    EXPECT_EQ(dead.tally().followed, c.want == LinkFate::kFollowed ? 1u : 0u);
  }
}

TEST(ArchiveUrl, TheDateInUtcOrNone) {
  EXPECT_EQ(ArchiveUrl("http://a.test/p?q=1", 1797364633),
            "https://web.archive.org/web/20261215195713/http://a.test/p?q=1");
  EXPECT_EQ(ArchiveUrl("http://a.test/", 951782400),  // a leap day
            "https://web.archive.org/web/20000229000000/http://a.test/");
  EXPECT_EQ(ArchiveUrl("http://a.test/", 0), "https://web.archive.org/web/http://a.test/");
  // What is the user's alone never goes to the archive.
  EXPECT_EQ(ArchiveUrl("http://bob:hunter2@a.test:8080/p?q=1#part", 0),
            "https://web.archive.org/web/http://a.test:8080/p?q=1");
}

TEST(ShortcutFields, ModifiedIsALittleEndianFiletime) {
  // 2005-01-01T00:00:00Z is FILETIME 0x01C4EF94D6228000 (bytes 00 80 22 D6 94 EF C4 01).
  const struct { const char* value; long long want; } kCases[] = {
      {"008022D694EFC401", 1104537600},
      {"008022d694efc401", 1104537600},
      {"008022D694EFC4019C", 1104537600},  // more after the 16 digits
      {"008022D694EFC4", 0},               // too short
      {"008022D694EFC40G", 0},
      {"0000000000000000", 0},             // before 1970
      {"", 0},
      {"1104537600", 0},
  };
  for (const auto& c : kCases) {
    const ShortcutFields f = FindShortcutFields(
        std::string("[InternetShortcut]\r\nURL=http://a/\r\nModified=") + c.value + "\r\n");
    EXPECT_EQ(f.modified, c.want) << c.value;
    EXPECT_EQ(f.url, "http://a/");
  }
  // Only the first key of the first [InternetShortcut] counts.
  EXPECT_EQ(FindShortcutFields("[Other]\nModified=008022D694EFC401\n"
                               "[InternetShortcut]\nURL=u\n").modified, 0);
  EXPECT_EQ(FindShortcutFields("[InternetShortcut]\nmodified=008022D694EFC401\n"
                               "Modified=0000000000000000\nURL=u\n").modified,
            1104537600);
  EXPECT_EQ(ShortcutModified("008022D694EFC401"), 1104537600);
}

// The page with dead links decided: marked, left out with a heading that has
// no link left, or sent to the archive with the file's date.
TEST(DeadLinks, ThePageOfEachMode) {
  pindrel_testing::FakeDisk disk;
  disk.AddFile("/fav/Old/a.url", "http://gone/");
  disk.AddFile("/fav/b.url", "http://ok/");
  disk.AddFile("/fav/c.url", "http://nohost/");
  disk.times["/fav/Old/a.url"] = FileTimes{0, 1104537600, 0};
  const struct { DeadMode mode; std::vector<std::string> want; } kCases[] = {
      {DeadMode::kMark, {"H:Old", "L:a (dead)|http://gone/", "H:Miscellaneous",
                         "L:b|http://ok/", "L:c (dead)|http://nohost/"}},
      {DeadMode::kDrop, {"H:Miscellaneous", "L:b|http://ok/"}},
      {DeadMode::kArchive,
       {"H:Old", "L:a|https://web.archive.org/web/20050101000000/http://gone/",
        "H:Miscellaneous", "L:b|http://ok/", "L:c|https://web.archive.org/web/http://nohost/"}},
  };
  for (const auto& c : kCases) {
    const DeadLinks dead = Make(c.mode);
    pindrel_testing::ListingLines listing;
    pindrel_testing::PageCalls page;
    const bool generate = true;
    ScanDir("", "/fav", 0, {disk, listing, page, generate, &dead});
    EXPECT_EQ(page.calls, c.want) << static_cast<int>(c.mode);
  }
}

}  // namespace
}  // namespace favorites
