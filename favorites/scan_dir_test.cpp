/*
 * Checks the listing and page output of ScanDir, the names DisplayName makes, and the order in
 * which WalkTree and WalkTrees visit folders and links. Trees are built on a fake disk that logs
 * each open, read and close, so a test can compare the output as well as the searches that led to
 * it. Walk pairs one disk with a listing and a page for the output tests; Recorder takes the place
 * of both for the walk tests and notes the raw events. Several tests also count open searches, to
 * show that they are all closed again.
 */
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

  // Expects that the page has received nothing, so on one Walk it can't follow a Generate that
  // produced calls. The lines pile up over repeated scans, because the listing is a member and is
  // not cleared here.
  Lines Scan(const std::string& root) {
    const bool generate_mode = false;
    ScanDir("", root, 0, ScanContext{disk, listing, page, generate_mode});
    EXPECT_TRUE(page.calls.empty());
    return listing.lines;
  }
  Lines Generate(const std::string& root) {
    // A named local because ScanContext keeps a reference to the flag, which must stay alive until
    // ScanDir returns.
    const bool generate_mode = true;
    ScanDir("", root, 0, ScanContext{disk, listing, page, generate_mode});
    EXPECT_TRUE(listing.lines.empty());
    return page.calls;
  }
};

// Start.url is added first yet belongs last in the output, and Empty must not appear at all. Tools
// inside Links gives a second level, enough to show both the order and the growing indentation.
void AddWorkedExample(FakeDisk& disk) {
  disk.AddFile("fav/Start.url", "https://start.example/");
  disk.AddDir("fav/Empty");
  disk.AddDir("fav/Links");
  disk.AddFile("fav/Links/Mail.url", "https://mail.example/");
  disk.AddDir("fav/Links/Tools");
  disk.AddFile("fav/Links/Tools/Paint.url", "https://paint.example/");
}

// Tools lies two levels down, at depth 8: its heading has six spaces and then " *", its link eight
// spaces and then a blank. Links, at depth 4, has four fewer of each. Start stands at depth 0 with
// no heading above it.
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

// Same order as the listing, with one difference: the root's own links do get a heading here,
// "Miscellaneous".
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

// Each folder is searched with "*.*" for subfolders and then with "*.URL" for shortcuts. The "*.*"
// search stays open while the subfolders are walked, so the number open at once follows the depth
// of the tree. Reads fall between the open and close of "*.URL": a shortcut is handled as soon as
// it is found, not gathered first.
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
        // Takes over the fake's own search and forwards to it, so the log and the count of open
        // searches go on working beneath the wrapper.
        explicit Marked(std::unique_ptr<DirSearch> s) : s_(std::move(s)) {}
        bool Next(DirEntry* out) override {
          if (!s_->Next(out)) return false;
          // Set on the entries of both searches, so the listing expected below also shows that a
          // file marked this way is still reported as a shortcut.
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
  // Outer gets no line of its own but still counts as a level, so Inner is indented for depth 8
  // rather than 4.
  EXPECT_EQ(walk.Scan("r"), (Lines{"       *Inner", "         a",
                                   "         =  u"}));
  // Generate expects an empty listing, and the scan above has filled this one.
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

// Ten levels give depth 40. The heading has 38 spaces plus the blank of " *", hence 39 before the
// star; the name and the "=" each follow 40 spaces and a blank, hence 41. The nine folders above
// hold no shortcuts, so only three lines come out.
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
    // Stops the test here if nothing was logged, because front() on an empty vector is undefined.
    ASSERT_FALSE(disk.log.empty());
    EXPECT_EQ(disk.log.front(), c.first_search) << c.root;
    EXPECT_NE(std::find(disk.log.begin(), disk.log.end(), c.read),
              disk.log.end())
        << c.root;
    EXPECT_EQ(listing.lines, (Lines{" a", " =  u"})) << c.root;
  }
}

// Not even "Miscellaneous" appears, since a heading needs a link. One Walk can serve both calls
// because neither leaves output behind.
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
    // Records the link before it clears the flag, so "a" still counts as a page call and the
    // change takes effect from "b" on.
    void WriteLink(std::string_view text, std::string_view url) override {
      PageCalls::WriteLink(text, url);
      *mode = false;
    }
  } page;
  FakeDisk disk;
  disk.AddFile("r/a.url", "1");
  disk.AddFile("r/b.url", "2");
  ListingLines listing;
  // Not const, unlike in the other tests: the sink changes it through `mode` while the walk reads
  // it through the context's reference. The listing then starts with "b" and no heading, as the
  // root has none there.
  bool generate_mode = true;
  page.mode = &generate_mode;
  ScanDir("", "r", 0, ScanContext{disk, listing, page, generate_mode});
  EXPECT_EQ(page.calls, (Lines{"H:Miscellaneous", "L:a|1"}));
  EXPECT_EQ(listing.lines, (Lines{" b", " =  2"}));
}

// The deepest link, B/x.url, comes first, so the sink throws while B's shortcut search and the
// "*.*" searches of A and r are still open. Unwinding has to close all three. A/y.url would be
// next, and its missing read shows that the walk didn't go on.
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

// Names of four characters or fewer give an empty text, whatever they contain: "x" and "abcd" as
// well as ".url". Longer ones lose four characters without a look at what those are, so "abcde"
// becomes "a".
TEST(ScanDir, DisplayNameDropsLastFourCharacters) {
  const struct { const char* name; const char* want; } kCases[] = {
      {"Mail.url", "Mail"}, {"a.URL", "a"}, {".url", ""}, {"x", ""},
      {"abcd", ""}, {"abcde", "a"}, {"Q&A.url", "Q&A"},
      // The other link files lose their whole extension.
      {"Pinned.website", "Pinned"}, {"x.WebSite", "x"}, {"Home.desktop", "Home"},
      {".desktop", ""}, {"a.desktop.url", "a.desktop"}};
  for (const auto& c : kCases) EXPECT_EQ(DisplayName(c.name), c.want) << c.name;
}

// A fake disk whose searches tell files from folders, as the system's do.
struct TreeDisk : FakeDisk {
  // Keeps shortcut files from being searched as if they were folders, so that the events and the
  // most_open_searches count below are about real folders.
  TreeDisk() { tell_files = true; }
};

// Records what a walk hands its visitor: "> name (path)", "link path", "<".
struct Recorder : TreeVisitor {
  // The root's empty name leaves out the blank before it, giving "> (old)". For a merged folder
  // the path tells which tree it was taken from.
  void Enter(std::string_view name, const std::string& path) override {
    events.push_back(">" + (name.empty() ? "" : " " + std::string(name)) + " (" + path + ")");
  }
  void Shortcut(std::string_view, const std::string& path) override {
    events.push_back("link " + path);
  }
  void Leave() override { events.push_back("<"); }
  Lines events;
};

// Each walk gets a disk of its own so that their logs can be compared whole, searches and reads
// included. Loop leads back to the root, so both walks must also cope with a cycle, and in the
// same way.
TEST(WalkTrees, OneRootIsWalkTreeCallForCall) {
  FakeDisk tree, trees;
  for (FakeDisk* disk : {&tree, &trees}) {
    AddWorkedExample(*disk);
    disk->AddDir("fav/Links/.hidden");
    disk->AddLink("fav/Links/Loop", "fav");
  }
  Recorder one, many;
  WalkTree("", "fav", tree, one);
  WalkTrees({"fav"}, trees, many);
  EXPECT_EQ(one.events, many.events);
  EXPECT_EQ(tree.log, trees.log);
}

// Folder names match in any case, but links are not merged at this level: both m.url files of
// Links are handed on, old's first because it is the first root. The spelling "links" comes from
// old too, even though its subfolder Deep exists only in new and keeps new's path.
TEST(WalkTrees, FoldersOfOnePathAreOneInTheFirstTreesSpelling) {
  TreeDisk disk;
  disk.AddFile("old/Start.url", "s1");
  disk.AddFile("old/News/a.url", "a");
  disk.AddDir("old/Only Old");
  disk.AddFile("old/Only Old/o.url", "o");
  disk.AddFile("old/links/m.url", "m1");
  disk.AddFile("new/Zebra/z.url", "z");       // added first, sorted in later
  disk.AddFile("new/Links/m.url", "m2");
  disk.AddFile("new/Links/Deep/d.url", "d");
  disk.AddFile("new/NEWS/b.url", "b");
  disk.AddFile("new/Start.url", "s2");
  disk.AddDir("new/.git/x.url");               // dot folders: never entered
  Recorder rec;
  WalkTrees({"old", "new"}, disk, rec);
  EXPECT_EQ(rec.events, (Lines{
                            "> (old)",
                            // Children by name, case folded: Links, News,
                            // Only Old, Zebra.
                            "> links (old/links)",
                            "> Deep (new/Links/Deep)",
                            "link new/Links/Deep/d.url",
                            "<",
                            "link old/links/m.url",
                            "link new/Links/m.url",
                            "<",
                            "> News (old/News)",
                            "link old/News/a.url",
                            "link new/NEWS/b.url",
                            "<",
                            "> Only Old (old/Only Old)",
                            "link old/Only Old/o.url",
                            "<",
                            "> Zebra (new/Zebra)",
                            "link new/Zebra/z.url",
                            "<",
                            "link old/Start.url",
                            "link new/Start.url",
                            "<",
                        }));
  EXPECT_EQ(disk.open_searches, 0);
  // A merged folder's searches are read and closed before its subfolders
  // are walked: no more open at once than the trees.
  EXPECT_EQ(disk.most_open_searches, 2);
}

// The folder ToB points at is met once, as B from its own tree, and the name ToB never appears.
// Out is entered under the path of the link, so its shortcut reads a/Out/e.url and not
// elsewhere/e.url. Naming "a" a second time adds no events.
TEST(WalkTrees, ATreeGivenTwiceOrALinkIntoAnotherTreeIsMetOnce) {
  TreeDisk disk;
  disk.AddFile("a/A/x.url", "x");
  disk.AddFile("b/B/y.url", "y");
  disk.AddLink("a/ToB", "b/B");   // into another tree: not followed
  disk.AddLink("a/Out", "elsewhere");  // out of every tree: followed
  disk.AddFile("elsewhere/e.url", "e");
  Recorder rec;
  WalkTrees({"a", "b", "a"}, disk, rec);
  EXPECT_EQ(rec.events, (Lines{
                            "> (a)",
                            "> A (a/A)",
                            "link a/A/x.url",
                            "<",
                            "> B (b/B)",
                            "link b/B/y.url",
                            "<",
                            "> Out (a/Out)",
                            "link a/Out/e.url",
                            "<",
                            "<",
                        }));
}

// The wanted order is the order in which the files were added, with the kinds mixed; a search per
// extension would have grouped them. Extensions match in any case, as c.DESKTOP shows, and
// notes.txt and x.lnk are taken by neither walk.
TEST(WalkTrees, AllLinkFilesTakesTheOtherKindsInOneSearch) {
  TreeDisk disk;
  disk.AddFile("r/b.website", "w");
  disk.AddFile("r/a.url", "u");
  disk.AddFile("r/c.DESKTOP", "d");
  disk.AddFile("r/notes.txt", "n");
  disk.AddFile("r/x.lnk", "l");
  Recorder url_only, all;
  WalkTrees({"r"}, disk, url_only);
  disk.log.clear();
  WalkTrees({"r"}, disk, all, LinkFiles::kAllKinds);
  EXPECT_EQ(url_only.events, (Lines{"> (r)", "link r/a.url", "<"}));
  EXPECT_EQ(all.events,
            (Lines{"> (r)", "link r/b.website", "link r/a.url", "link r/c.DESKTOP", "<"}));
  EXPECT_NE(std::find(disk.log.begin(), disk.log.end(), "open r/*.*"), disk.log.end());
  EXPECT_EQ(std::find(disk.log.begin(), disk.log.end(), "open r/*.URL"), disk.log.end());
}

}  // namespace
}  // namespace favorites
