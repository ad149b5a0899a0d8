#include "bookmarks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "in_out_error.h"
#include "link_walk.h"
#include "testing.h"

namespace favorites {
namespace {

using pindrel_testing::FakeDisk;
using pindrel_testing::FakeOutput;

class Skips : public SkippedShortcuts {
 public:
  void Skipped(const std::string& path) override { paths.push_back(path); }
  std::vector<std::string> paths;
};

constexpr const char* kHeader =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<TITLE>Bookmarks</TITLE>\n"
    "<H1>Bookmarks</H1>\n"
    "<DL><p>\n";

TEST(ExportBookmarks, WritesTheTreeParentFirstWithItsFoldersAndDates) {
  FakeDisk disk;
  disk.AddFile("fav/Start.url", "https://start.example/");
  disk.AddDir("fav/Empty");                                // nothing: left out
  disk.AddFile("fav/Hollow/Deeper/none.url", "N/A");       // only skipped: left out
  disk.AddFile("fav/Links/Mail.url", "https://mail.example/?a=1&b=\"2\"");
  disk.AddFile("fav/Links/Tools/Paint <&> \"x\".url", "javascript:alert('<hi>')");
  disk.AddFile("fav/Links/Tools/blank.url", "");           // skipped
  disk.AddFile("fav/Links/caf\xE9.url", "http://x/\xE9");   // cp1252 bytes
  disk.AddDir("fav/.git");
  disk.AddFile("fav/.git/hidden.url", "https://no/");
  disk.times["fav/Links"] = {1600000000, 1700000000};
  disk.times["fav/Links/Mail.url"] = {1500000000, 0};     // no modification time
  disk.times["fav/Start.url"] = {-5, 1700000001};         // created before 1970
  FakeOutput output;
  Skips skips;
  const ExportCounts counts = ExportBookmarks("fav", "b.html", disk, output,
                                              AnsiCodePage::Default(), &skips);
  EXPECT_EQ(output.contents,
            std::string(kHeader) +
                "<DT><H3 ADD_DATE=\"1600000000\" LAST_MODIFIED=\"1700000000\" "
                "PERSONAL_TOOLBAR_FOLDER=\"true\">Links</H3>\n"
                "<DL><p>\n"
                "<DT><H3>Tools</H3>\n"
                "<DL><p>\n"
                "<DT><A HREF=\"javascript:alert('&lt;hi&gt;')\">Paint &lt;&amp;&gt; "
                "&quot;x&quot;</A>\n"
                "</DL><p>\n"
                "<DT><A HREF=\"https://mail.example/?a=1&amp;b=&quot;2&quot;\" "
                "ADD_DATE=\"1500000000\">Mail</A>\n"
                "<DT><A HREF=\"http://x/\xC3\xA9\">caf\xC3\xA9</A>\n"
                "</DL><p>\n"
                "<DT><A HREF=\"https://start.example/\" LAST_MODIFIED=\"1700000001\">Start</A>\n"
                "</DL><p>\n");
  EXPECT_EQ(counts.links, 4u);
  EXPECT_EQ(counts.skipped, 2u);
  EXPECT_EQ(skips.paths, (std::vector<std::string>{"fav/Hollow/Deeper/none.url",
                                                   "fav/Links/Tools/blank.url"}));
  EXPECT_EQ(output.open_files, 0);
  // Large blocks: a small file goes out in one write, at the close.
  EXPECT_EQ(output.writes.size(), 1u);
}

// Only the first top-level folder named Links (in any case) is the bar, and
// only while the export is told so.
TEST(ExportBookmarks, ATopLevelLinksFolderIsTheBookmarksBar) {
  FakeDisk disk;
  disk.tell_files = true;
  disk.AddFile("fav/Links/a.url", "https://a/");
  disk.AddFile("fav/LINKS/b.url", "https://b/");            // a second: plain
  disk.AddFile("fav/Work/Links/c.url", "https://c/");       // not top-level
  disk.AddFile("fav/Linksammlung/d.url", "https://d/");
  const char* const kBar = " PERSONAL_TOOLBAR_FOLDER=\"true\"";
  for (const bool toolbar : {true, false}) {
    FakeOutput output;
    LinkWalk walk(disk);
    ExportBookmarks({"fav"}, "b.html", walk, output, AnsiCodePage::Default(), nullptr,
                    ExportOptions{toolbar});
    const std::string bar = toolbar ? kBar : "";
    EXPECT_EQ(output.contents, std::string(kHeader) +
                                   "<DT><H3" + bar + ">Links</H3>\n<DL><p>\n"
                                   "<DT><A HREF=\"https://a/\">a</A>\n</DL><p>\n"
                                   "<DT><H3>LINKS</H3>\n<DL><p>\n"
                                   "<DT><A HREF=\"https://b/\">b</A>\n</DL><p>\n"
                                   "<DT><H3>Work</H3>\n<DL><p>\n<DT><H3>Links</H3>\n<DL><p>\n"
                                   "<DT><A HREF=\"https://c/\">c</A>\n</DL><p>\n</DL><p>\n"
                                   "<DT><H3>Linksammlung</H3>\n<DL><p>\n"
                                   "<DT><A HREF=\"https://d/\">d</A>\n</DL><p>\n"
                                   "</DL><p>\n")
        << toolbar;
  }
}

// Three backups merged: one folder per path with the first tree's dates,
// one link per URL with the earliest date of its copies.
TEST(ExportBookmarks, MergedTreesGiveOneFolderPerPathAndOneLinkPerUrl) {
  FakeDisk disk;
  disk.tell_files = true;
  disk.AddFile("2002/Links/Mail.url", "https://mail.example/");
  disk.AddFile("2005/links/Webmail.url", "https://mail.example/");
  disk.AddFile("2005/links/Maps.url", "https://maps.example/");
  disk.AddFile("2008/Links/Mail.url", "https://mail.example/");
  disk.AddFile("2008/Start.url", "https://start.example/");
  disk.AddFile("2002/Start.url", "https://start.example/");
  disk.times["2002/Links"] = {1000000000, 1000000001};
  disk.times["2005/links"] = {900000000, 900000001};
  disk.times["2002/Links/Mail.url"] = {1010000000, 1010000001};
  disk.times["2005/links/Webmail.url"] = {1100000000, 1100000001};
  disk.times["2008/Links/Mail.url"] = {1005000000, 1200000000};
  FakeOutput output;
  LinkWalk walk(disk, LinkOptions{LinkFiles::kUrl, Dedupe::kFolder, UrlMatch::kExact});
  const ExportCounts counts =
      ExportBookmarks({"2002", "2005", "2008"}, "b.html", walk, output,
                      AnsiCodePage::Default(), nullptr);
  EXPECT_EQ(output.contents,
            std::string(kHeader) +
                "<DT><H3 ADD_DATE=\"1000000000\" LAST_MODIFIED=\"1000000001\" "
                "PERSONAL_TOOLBAR_FOLDER=\"true\">Links</H3>\n"
                "<DL><p>\n"
                "<DT><A HREF=\"https://mail.example/\" ADD_DATE=\"1005000000\" "
                "LAST_MODIFIED=\"1200000000\">Mail</A>\n"
                "<DT><A HREF=\"https://maps.example/\">Maps</A>\n"
                "</DL><p>\n"
                "<DT><A HREF=\"https://start.example/\">Start</A>\n"
                "</DL><p>\n");
  EXPECT_EQ(counts.links, 3u);
}

// Importers read the file line by line: control characters in a folder
// name, a link's name or its URL become spaces; nothing else changes.
TEST(ExportBookmarks, NamesAndURLsStayOnTheirLine) {
  FakeDisk disk;
  disk.AddFile("fav/Two\nlines/a\nb\r\tc\x7f<>&\"'.url", "https://x/\r\ny\x01");
  FakeOutput output;
  ExportBookmarks("fav", "b.html", disk, output, AnsiCodePage::Default(), nullptr);
  EXPECT_EQ(output.contents, std::string(kHeader) +
                                 "<DT><H3>Two lines</H3>\n"
                                 "<DL><p>\n"
                                 "<DT><A HREF=\"https://x/  y \">a b  c &lt;&gt;&amp;&quot;'</A>\n"
                                 "</DL><p>\n"
                                 "</DL><p>\n");
}

// A shortcut copied from a backup is created anew but keeps when it last
// changed: it was added by then at the latest. Its own Modified= time, where
// it holds one, says it best.
TEST(LinkAddDate, IsTheSavedTimeElseTheEarlierOfCreationAndChange) {
  const struct {
    FileTimes times;
    long long want;
  } kCases[] = {
      {{1500000000, 1600000000, 0}, 1500000000},  // created, then changed
      {{1700000000, 1000000000, 0}, 1000000000},  // copied from a backup
      {{1700000000, 1000000000, 900000000}, 900000000},
      {{1700000000, 0, 0}, 1700000000},           // no change time known
      {{-5, 1700000001, 0}, -5},                  // no creation time: none
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(LinkAddDate(c.times), c.want) << c.times.created << " " << c.times.modified;
  }
}

TEST(ExportBookmarks, FailureIsRaisedWithTheFileReleased) {
  FakeDisk disk;
  for (int i = 0; i < 2000; ++i) {
    disk.AddFile("fav/s" + std::to_string(10000 + i) + ".url",
                 "https://example.org/" + std::string(40, 'x'));
  }
  FakeOutput output;
  output.fail_write = 2;
  EXPECT_THROW(ExportBookmarks("fav", "b.html", disk, output,
                               AnsiCodePage::Default(), nullptr),
               EInOutError);
  EXPECT_EQ(output.open_files, 0);
  EXPECT_EQ(output.contents.size(), 64u * 1024u);  // whole blocks only
}

}  // namespace
}  // namespace favorites
