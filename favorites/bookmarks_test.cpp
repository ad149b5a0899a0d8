#include "bookmarks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "in_out_error.h"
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
                "<DT><H3 ADD_DATE=\"1600000000\" LAST_MODIFIED=\"1700000000\">Links</H3>\n"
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
