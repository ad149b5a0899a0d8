#include "scan_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing.h"

namespace favorites {
namespace {

using pindrel_testing::FakeDisk;
using pindrel_testing::ListingLines;
using pindrel_testing::PageCalls;
using Lines = std::vector<std::string>;

// The walk's output in both modes over one fake tree.
struct Walk {
  FakeDisk disk;
  ListingLines listing;
  PageCalls page;

  Lines Scan(const std::string& root) {
    const bool generate_mode = false;
    ScanDir("", root, 0, ScanContext{disk, listing, page, generate_mode});
    EXPECT_TRUE(page.calls.empty());
    return listing.lines;
  }
  Lines Generate(const std::string& root) {
    const bool generate_mode = true;
    ScanDir("", root, 0, ScanContext{disk, listing, page, generate_mode});
    EXPECT_TRUE(listing.lines.empty());
    return page.calls;
  }
};

void AddWorkedExample(FakeDisk& disk) {
  disk.AddFile("fav/Start.url", "https://start.example/");
  disk.AddDir("fav/Empty");
  disk.AddDir("fav/Links");
  disk.AddFile("fav/Links/Mail.url", "https://mail.example/");
  disk.AddDir("fav/Links/Tools");
  disk.AddFile("fav/Links/Tools/Paint.url", "https://paint.example/");
}

TEST(ScanDir, WorkedExampleListsInPostOrder) {
  Walk walk;
  AddWorkedExample(walk.disk);
  EXPECT_EQ(walk.Scan("fav"), (Lines{
                                  "       *Tools",
                                  "         Paint",
                                  "         =  https://paint.example/",
                                  "   *Links",
                                  "     Mail",
                                  "     =  https://mail.example/",
                                  " Start",
                                  " =  https://start.example/",
                              }));
}

TEST(ScanDir, WorkedExamplePageCallsInPostOrder) {
  Walk walk;
  AddWorkedExample(walk.disk);
  EXPECT_EQ(walk.Generate("fav"), (Lines{
                                      "H:Tools",
                                      "L:Paint|https://paint.example/",
                                      "H:Links",
                                      "L:Mail|https://mail.example/",
                                      "H:Miscellaneous",
                                      "L:Start|https://start.example/",
                                  }));
}

TEST(ScanDir, SearchesEachFolderTwiceAndClosesEverySearchOnce) {
  Walk walk;
  walk.disk.AddDir("r/A");
  walk.disk.AddFile("r/A/x.url", "u");
  walk.disk.AddFile("r/f.url", "v");
  walk.Scan("r");
  // Files are descended into like folders (the fake cannot tell them apart),
  // and a folder's shortcut search opens only after its subfolder search
  // has been closed.
  EXPECT_EQ(walk.disk.log, (Lines{
                               "open r/*.*",
                               "open r/A/*.*",
                               "open r/A/x.url/*.*",
                               "close r/A/x.url/*.*",
                               "open r/A/x.url/*.URL",
                               "close r/A/x.url/*.URL",
                               "close r/A/*.*",
                               "open r/A/*.URL",
                               "read r/A/x.url",
                               "close r/A/*.URL",
                               "open r/f.url/*.*",
                               "close r/f.url/*.*",
                               "open r/f.url/*.URL",
                               "close r/f.url/*.URL",
                               "close r/*.*",
                               "open r/*.URL",
                               "read r/f.url",
                               "close r/*.URL",
                           }));
  EXPECT_EQ(walk.disk.open_searches, 0);
  // One search per folder on the current path (r, A, x.url), no more.
  EXPECT_EQ(walk.disk.most_open_searches, 3);
}

TEST(ScanDir, EntriesKnownNotToBeFoldersAreNotDescendedInto) {
  class FilesAreFiles : public FakeDisk {
   public:
    std::unique_ptr<DirSearch> Search(const std::string& pattern,
                                      int attrs) override {
      // Tells the walk which subfolder entries are plain files.
      class Marked : public DirSearch {
       public:
        explicit Marked(std::unique_ptr<DirSearch> s) : s_(std::move(s)) {}
        bool Next(DirEntry* out) override {
          if (!s_->Next(out)) return false;
          out->maybe_dir = out->name.find(".url") == std::string::npos;
          return true;
        }
        std::optional<FolderId> Folder() const override { return s_->Folder(); }
        std::unique_ptr<DirSearch> s_;
      };
      return std::make_unique<Marked>(FakeDisk::Search(pattern, attrs));
    }
  } disk;
  disk.AddFile("r/f.url", "v");
  ListingLines listing;
  PageCalls page;
  const bool generate_mode = false;
  ScanDir("", "r", 0, ScanContext{disk, listing, page, generate_mode});
  for (const std::string& entry : disk.log) EXPECT_EQ(entry.find("r/f.url/"), std::string::npos) << entry;
  EXPECT_EQ(listing.lines, (Lines{" f", " =  v"}));
}

TEST(ScanDir, HeadingsOnlyForFoldersWithShortcuts) {
  Walk walk;
  walk.disk.AddDir("r/Outer");          // holds only a subfolder: no heading
  walk.disk.AddDir("r/Outer/Inner");
  walk.disk.AddFile("r/Outer/Inner/a.url", "u");
  walk.disk.AddDir("r/Blank");          // holds nothing
  EXPECT_EQ(walk.Scan("r"), (Lines{"       *Inner", "         a",
                                   "         =  u"}));
  walk.listing.lines.clear();
  EXPECT_EQ(walk.Generate("r"), (Lines{"H:Inner", "L:a|u"}));
}

TEST(ScanDir, NamesAndAttributesDecideWhatIsEnteredAndListed) {
  Walk walk;
  FakeDisk& d = walk.disk;
  d.AddDir("r/.git");                              // dot folder: not entered
  d.AddFile("r/.git/in-dot.url", "no");
  d.AddDir("r/Hidden", kAttrDirectory | kAttrHidden);  // not entered
  d.AddFile("r/Hidden/in-hidden.url", "no");
  d.AddDir("r/Folder.URL");                        // entered and listed
  d.AddFile("r/Folder.URL/inner.url", "in");
  d.AddFile("r/.url", "empty-name");               // display name ""
  d.AddFile("r/.dot.url", "dot");                  // listed
  d.AddFile("r/sys.url", "sys", kAttrSystem | kAttrHidden);  // listed
  d.AddFile("r/50%s %d.url", "https://x/?q=50%25&a=%s");
  EXPECT_EQ(walk.Scan("r"), (Lines{
                                "   *Folder.URL",
                                "     inner",
                                "     =  in",
                                " Folder",
                                " =  N/A",
                                " ",
                                " =  empty-name",
                                " .dot",
                                " =  dot",
                                " sys",
                                " =  sys",
                                " 50%s %d",
                                " =  https://x/?q=50%25&a=%s",
                            }));
}

TEST(ScanDir, IndentationGrowsByFourPerLevelWithoutLimit) {
  Walk walk;
  std::string path = "r";
  for (int level = 1; level <= 10; ++level) {
    path += "/d" + std::to_string(level);
    walk.disk.AddDir(path);
  }
  walk.disk.AddFile(path + "/deep.url", "u");
  const Lines lines = walk.Scan("r");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(39, ' ') + "*d10");
  EXPECT_EQ(lines[1], std::string(41, ' ') + "deep");
  EXPECT_EQ(lines[2], std::string(41, ' ') + "=  u");
}

TEST(ScanDir, PathsJoinAsTheyStand) {
  const struct {
    const char* root;
    const char* first_search;
    const char* read;
  } kCases[] = {
      {"fav", "open fav/*.*", "read fav/a.url"},
      {"fav/", "open fav//*.*", "read fav//a.url"},
      {"", "open /*.*", "read /a.url"},
  };
  for (const auto& c : kCases) {
    FakeDisk disk;
    disk.AddFile(std::string(c.root) + "/a.url", "u");
    ListingLines listing;
    PageCalls page;
    const bool generate_mode = false;
    ScanDir("", c.root, 0, ScanContext{disk, listing, page, generate_mode});
    ASSERT_FALSE(disk.log.empty());
    EXPECT_EQ(disk.log.front(), c.first_search) << c.root;
    EXPECT_NE(std::find(disk.log.begin(), disk.log.end(), c.read),
              disk.log.end())
        << c.root;
    EXPECT_EQ(listing.lines, (Lines{" a", " =  u"})) << c.root;
  }
}

TEST(ScanDir, MissingRootYieldsNothing) {
  Walk walk;
  EXPECT_TRUE(walk.Scan("nowhere").empty());
  EXPECT_TRUE(walk.Generate("nowhere").empty());
}

TEST(ScanDir, ModeIsReadAtEveryEmit) {
  // A page sink that turns the mode off after its first link: the walk must
  // notice at once and list the rest.
  struct Flipping : PageCalls {
    bool* mode = nullptr;
    void WriteLink(std::string_view text, std::string_view url) override {
      PageCalls::WriteLink(text, url);
      *mode = false;
    }
  } page;
  FakeDisk disk;
  disk.AddFile("r/a.url", "1");
  disk.AddFile("r/b.url", "2");
  ListingLines listing;
  bool generate_mode = true;
  page.mode = &generate_mode;
  ScanDir("", "r", 0, ScanContext{disk, listing, page, generate_mode});
  EXPECT_EQ(page.calls, (Lines{"H:Miscellaneous", "L:a|1"}));
  EXPECT_EQ(listing.lines, (Lines{" b", " =  2"}));
}

TEST(ScanDir, ErrorFromTheSinkEndsTheWalkWithEverySearchClosed) {
  struct Failing : PageCalls {
    void WriteLink(std::string_view, std::string_view) override {
      throw std::runtime_error("disk full");
    }
  } page;
  FakeDisk disk;
  disk.AddDir("r/A");
  disk.AddDir("r/A/B");
  disk.AddFile("r/A/B/x.url", "u");
  disk.AddFile("r/A/y.url", "u");
  ListingLines listing;
  const bool generate_mode = true;
  EXPECT_THROW(
      ScanDir("", "r", 0, ScanContext{disk, listing, page, generate_mode}),
      std::runtime_error);
  EXPECT_EQ(disk.open_searches, 0);
  // Nothing was read after the failure.
  EXPECT_EQ(std::count(disk.log.begin(), disk.log.end(), "read r/A/y.url"), 0);
}

TEST(ScanDir, DisplayNameDropsLastFourCharacters) {
  const struct { const char* name; const char* want; } kCases[] = {
      {"Mail.url", "Mail"}, {"a.URL", "a"}, {".url", ""}, {"x", ""},
      {"abcd", ""}, {"abcde", "a"}, {"Q&A.url", "Q&A"}};
  for (const auto& c : kCases) EXPECT_EQ(DisplayName(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace favorites
