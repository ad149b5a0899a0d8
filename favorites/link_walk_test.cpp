/*
 * Runs merged walks over an in-memory disk and compares what a visitor receives with the lines
 * expected. Links plays the writer: it keeps a stack of open folders and reads each link through
 * the walk's own disk, since that is where a merged date shows. Merge wraps the usual sequence of
 * filling a fake disk, building the walk, walking the roots and returning the lines, so a case is
 * just files, options and wanted lines. The later tests build their disk by hand where they reuse
 * a walk, inspect the read log or record the order of folder events.
 */
#include "link_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing.h"

namespace favorites {
namespace {

using pindrel_testing::FakeDisk;
using Lines = std::vector<std::string>;

// What a writer gets through a merged walk: "Folder/Sub/name|url|date" for
// each link, read through the walk's disk as writers read.
class Links : public TreeVisitor {
 public:
  // Takes walk.disk(), not the FakeDisk beneath it: read from the fake, a merged link would show
  // its own date instead of the earliest one.
  explicit Links(Disk& disk) : disk_(disk) {}
  void Enter(std::string_view name, const std::string&) override {
    folders_.emplace_back(name);
  }
  // The fake's date travels through ReadShortcut into `times`, so the line shows what the walk
  // answered for this path at the moment the link was handed on.
  void Shortcut(std::string_view entry_name, const std::string& path) override {
    FileTimes times;
    const std::string url = disk_.ReadShortcut(path, &times);
    std::string line;
    // Starts at 1 because the root is entered first, with an empty name. With the stack {"",
    // "News"} the prefix is "News/"; a link of the root itself gets none.
    for (size_t i = 1; i < folders_.size(); ++i) line += folders_[i] + "/";
    line += std::string(DisplayName(entry_name)) + "|" + url + "|" +
            std::to_string(times.created);
    lines.push_back(line);
  }
  void Leave() override { folders_.pop_back(); }
  Lines lines;

 private:
  Disk& disk_;
  Lines folders_;
};

// One shortcut of a case. A `created` of 0 or -1 plays the unknown date, which must lose to a
// known one.
struct File {
  const char* path;
  const char* url;
  long long created;
};

// The roots are added even when a case puts no file in them, so two-tree cases can keep the
// default three roots. Root order matters: the first tree's link keeps its name and place.
Lines Merge(const std::vector<File>& files, const LinkOptions& options,
            const std::vector<std::string>& roots = {"a", "b", "c"}) {
  FakeDisk disk;
  disk.tell_files = true;
  for (const std::string& root : roots) disk.AddDir(root);
  for (const File& f : files) {
    disk.AddFile(f.path, f.url);
    // The second time is one more than the first, so a line that showed the wrong one of the two
    // would not match.
    disk.times[f.path] = FileTimes{f.created, f.created + 1};
  }
  LinkWalk walk(disk, options);
  Links links(walk.disk());
  walk.Run(roots, links);
  return links.lines;
}

// Each case states one rule. In the first, News and news are one folder, so dates 300, 100 and 200
// become 100 under the first name, BBC. In the case that keeps every link, the result runs tree by
// tree: both links of a (dates 1 and 3) come before b's (date 2), although the files are declared
// in another order.
TEST(LinkWalk, MergesLinksOfOneUrlAsTheModeAndMatchSay) {
  const LinkOptions kFolder{LinkFiles::kUrl, Dedupe::kFolder, UrlMatch::kExact};
  const LinkOptions kAll{LinkFiles::kUrl, Dedupe::kAnywhere, UrlMatch::kExact};
  const LinkOptions kNone{LinkFiles::kUrl, Dedupe::kNone, UrlMatch::kExact};
  const LinkOptions kLoose{LinkFiles::kUrl, Dedupe::kFolder, UrlMatch::kLoose};
  const struct {
    const char* what;
    std::vector<File> files;
    LinkOptions options;
    Lines want;
  } kCases[] = {
      {"one URL in one folder of three trees: the first name, the earliest date",
       {{"a/News/BBC.url", "http://bbc/", 300},
        {"b/News/BBC Online.url", "http://bbc/", 100},
        {"c/news/BBC.url", "http://bbc/", 200}},
       kFolder,
       {"News/BBC|http://bbc/|100"}},
      {"each merged link keeps its place among the others",
       {{"a/x.url", "http://x/", 5}, {"a/y.url", "http://y/", 5},
        {"b/y2.url", "http://y/", 1}, {"b/w.url", "http://w/", 5},
        {"c/x2.url", "http://x/", 9}},
       kFolder,
       {"x|http://x/|5", "y|http://y/|1", "w|http://w/|5"}},
      {"one URL in two folders: kept in each",
       {{"a/News/x.url", "http://u/", 1}, {"b/Old/x.url", "http://u/", 1}},
       kFolder,
       {"News/x|http://u/|1", "Old/x|http://u/|1"}},
      {"one URL in two folders, all: only the first met",
       {{"a/News/x.url", "http://u/", 1}, {"b/Old/x.url", "http://u/", 1},
        {"c/x.url", "http://u/", 1}},
       kAll,
       {"News/x|http://u/|1"}},
      {"none keeps every link",
       {{"a/x.url", "http://u/", 1}, {"b/x.url", "http://u/", 2},
        {"a/y.url", "http://u/", 3}},
       kNone,
       {"x|http://u/|1", "y|http://u/|3", "x|http://u/|2"}},
      {"near-duplicates: the RFC's equal forms are merged",
       {{"a/x.url", "http://example.com/", 1},
        {"b/y.url", "https://www.example.com", 1},
        {"c/z.url", "HTTP://Example.COM:80", 1}},
       kFolder,
       {"x|http://example.com/|1", "y|https://www.example.com|1"}},
      {"near-duplicates, loosely: one",
       {{"a/x.url", "http://example.com/", 1},
        {"b/y.url", "https://www.example.com", 1},
        {"c/z.url", "HTTP://Example.COM:80#top", 1}},
       kLoose,
       {"x|http://example.com/|1"}},
      {"an unknown date is never the earliest",
       {{"a/x.url", "http://u/", 0}, {"b/x.url", "http://u/", 500},
        {"a/y.url", "http://v/", 700}, {"c/y.url", "http://v/", -1}},
       kFolder,
       {"x|http://u/|500", "y|http://v/|700"}},
      {"links without a URL: one per name in a folder, any case, the earliest date",
       {{"a/n.url", "N/A", 3}, {"b/n.url", "N/A", 1}, {"a/e.url", "", 1},
        {"c/E.url", "", 1}, {"c/m.url", "N/A", 1}},
       kFolder,
       {"n|N/A|1", "e||1", "m|N/A|1"}},
      {"links without a URL: merged within a folder only, even with all",
       {{"a/A/n.url", "N/A", 1}, {"b/A/n.url", "N/A", 1}, {"b/B/n.url", "N/A", 1},
        {"c/n.url", "N/A", 1}},
       kAll,
       {"A/n|N/A|1", "B/n|N/A|1", "n|N/A|1"}},
      {"a name without a URL and the same name with one are two links",
       {{"a/n.url", "N/A", 1}, {"b/n.url", "http://u/", 1}, {"c/n.url", "", 1}},
       kFolder,
       {"n|N/A|1", "n|http://u/|1"}},
      {"none keeps every link without a URL",
       {{"a/n.url", "N/A", 1}, {"b/n.url", "N/A", 1}},
       kNone,
       {"n|N/A|1", "n|N/A|1"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Merge(c.files, c.options), c.want) << c.what;
  }
}

// If the URLs met in the first run were still remembered, the second would drop A/x as a repeat
// and yield no lines. B/x is dropped in both runs because A comes first. No times are set on this
// disk, hence the date 0.
TEST(LinkWalk, EachRunStartsAfresh) {
  FakeDisk disk;
  disk.AddFile("a/A/x.url", "http://x/");
  disk.AddFile("b/B/x.url", "http://x/");
  LinkWalk walk(disk, LinkOptions{LinkFiles::kUrl, Dedupe::kAnywhere, UrlMatch::kExact});
  Links first(walk.disk()), second(walk.disk());
  walk.Run({"a", "b"}, first);
  walk.Run({"a", "b"}, second);
  EXPECT_EQ(first.lines, (Lines{"A/x|http://x/|0"}));
  EXPECT_EQ(second.lines, first.lines);
}

// With a single root the default options keep both links. Under kFolder x stays, as the first met,
// but takes y's earlier date: 2 becomes 1.
TEST(LinkWalk, ATreeOfItsOwnIsMergedOnlyWhenAsked) {
  const std::vector<File> files = {{"a/x.url", "http://u/", 2}, {"a/y.url", "http://u/", 1}};
  EXPECT_EQ(Merge(files, {}, {"a"}), (Lines{"x|http://u/|2", "y|http://u/|1"}));
  EXPECT_EQ(Merge(files, {LinkFiles::kUrl, Dedupe::kFolder, UrlMatch::kExact}, {"a"}),
            (Lines{"x|http://u/|1"}));
}

// With no options the walk goes straight to the visitor: the same disk, and
// links read as they come, not held.
TEST(LinkWalk, WithoutOptionsTheVisitorReadsTheDiskItself) {
  FakeDisk disk;
  LinkWalk walk(disk);
  // Compares addresses, not contents: a wrapper that merely passed calls on would fail here.
  EXPECT_EQ(&walk.disk(), &disk);
}

// Covers the outcomes for a ".desktop" file: b is shown by its Name= value, c has none and falls
// back to its file name, and d and e are left out because neither declares a link. The 42 shows
// that a file's date survives the change of name.
TEST(LinkWalk, AllLinkFilesReadsDesktopEntriesAndSkipsTheOthers) {
  FakeDisk disk;
  disk.tell_files = true;
  disk.AddFile("r/a.url", "http://a/");
  disk.AddTextFile("r/b.desktop", "[Desktop Entry]\nType=Link\nName=Bee Site\nURL=http://b/\n");
  disk.AddTextFile("r/c.desktop", "[Desktop Entry]\nType=Link\nURL=http://c/\n");
  disk.AddTextFile("r/d.desktop", "[Desktop Entry]\nType=Application\nExec=rm -rf /\n");
  disk.AddTextFile("r/e.desktop", "not a desktop entry");
  disk.AddFile("r/f.website", "http://f/");
  disk.times["r/b.desktop"] = {42, 43};
  LinkWalk walk(disk, LinkOptions{LinkFiles::kAllKinds, Dedupe::kNone, UrlMatch::kExact});
  Links links(walk.disk());
  walk.Run({"r"}, links);
  EXPECT_EQ(links.lines, (Lines{"a|http://a/|0", "Bee Site|http://b/|42", "c|http://c/|0",
                                "f|http://f/|0"}));
  // Each link file is read once.
  for (const char* read : {"read r/a.url", "read r/b.desktop", "read r/f.website"}) {
    // The walk must read b.desktop to learn whether it is a link, and the visitor then asks for it
    // again. A count of 1 proves that the second request was answered from what the walk held.
    EXPECT_EQ(std::count(disk.log.begin(), disk.log.end(), read), 1) << read;
  }
}

// Merging holds one folder's links at a time: a folder's links are all
// handed on before the walk enters the next folder.
TEST(LinkWalk, HandsOnEachFolderBeforeTheNext) {
  FakeDisk disk;
  disk.tell_files = true;
  disk.AddFile("a/A/x.url", "http://x/");
  disk.AddFile("b/A/x.url", "http://x/");
  disk.AddFile("a/B/y.url", "http://y/");
  // Records calls without reading any link, so the order seen is the walk's own and doesn't depend
  // on the visitor's reads.
  struct Order : TreeVisitor {
    void Enter(std::string_view name, const std::string&) override {
      events.push_back(std::string(">").append(name));
    }
    void Shortcut(std::string_view entry_name, const std::string&) override {
      events.push_back(std::string(entry_name));
    }
    void Leave() override { events.push_back("<"); }
    Lines events;
  } order;
  LinkWalk walk(disk, LinkOptions{LinkFiles::kUrl, Dedupe::kFolder, UrlMatch::kExact});
  walk.Run({"a", "b"}, order);
  // A's x.url appears once although both trees have it, and A's "<" comes before ">B". The last
  // two "<" close B and the root.
  EXPECT_EQ(order.events, (Lines{">", ">A", "x.url", "<", ">B", "y.url", "<", "<"}));
}

}  // namespace
}  // namespace favorites
