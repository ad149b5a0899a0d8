/*
 * Tests the page of links from its parts up to real files. The first tests call the escaping and
 * line functions directly; the next run Generate or HtmlWriter on a fake disk and a fake output
 * that can be told to fail. The last use the GenerateOnDisk fixture and look at what is left in
 * the folder. Several also check that, after success or failure, the mode flag is down and no file
 * is held.
 */
#include "html_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "generate_on_disk.h"
#include "in_out_error.h"
#include "testing.h"

namespace favorites {
namespace {

using pindrel_testing::FakeDisk;
using pindrel_testing::FakeOutput;
using pindrel_testing::ListingLines;

// The "&amp;" case shows the single pass: its own ampersand is escaped, but the ampersand this
// produces is not escaped again. Apostrophes, percent signs and bytes that are not valid UTF-8,
// such as FF, come through unchanged.
TEST(EscapeHtml, ChangesOnlyFourCharactersInOnePass) {
  const struct { const char* in; const char* want; } kCases[] = {
      {"Q&A", "Q&amp;A"},
      {"a<b>", "a&lt;b&gt;"},
      {"\"x\"", "&quot;x&quot;"},
      {"&amp;", "&amp;amp;"},
      {"50%s %d %20", "50%s %d %20"},
      {"it's", "it's"},
      {"caf\xC3\xA9 \xFF", "caf\xC3\xA9 \xFF"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(EscapeHtml(c.in), c.want) << c.in;
}

TEST(PageLines, HeadingAndLinkPutTheirTextsInPlace) {
  EXPECT_EQ(HeadingHtml("Q&A"),
            "<p><font size=5><strong>Q&amp;A</strong></font></p>");
  // The link text comes first in the call, second in the line.
  EXPECT_EQ(LinkHtml("Tom & Jerry", "http://x/?a=1&b=\"2\""),
            "<p><a href=\"http://x/?a=1&amp;b=&quot;2&quot;\">Tom &amp; "
            "Jerry</a></p>");
  // Percent sequences in either text are plain characters, so neither text can act as a format for
  // the other.
  EXPECT_EQ(LinkHtml("%s", "%s%d"), "<p><a href=\"%s%d\">%s</a></p>");
}

// A Generate over a fake tree into a fake output.
struct GenerateRun {
  FakeDisk disk;
  FakeOutput output;
  ListingLines listing;
  bool generate_mode = false;
  // Built from the two members above, so it has to stay below them: members are initialised in the
  // order of declaration.
  HtmlWriter html_out{output, generate_mode};

  void Generate(const std::string& fav_dir = "fav") {
    // Qualified, because inside this struct the plain name finds the member function.
    favorites::Generate(html_out, "page.htm", fav_dir, disk, listing);
  }
};

// The page does not follow the order of adding. A subfolder's links come before its parent's, so
// Tools precedes Links, and the root's own links come last, under Miscellaneous. Empty has no
// links and gets no heading; a URL of N/A is still written as a link.
TEST(Generate, WorkedExamplePage) {
  GenerateRun run;
  run.disk.AddFile("fav/Start.url", "https://start.example/");
  run.disk.AddDir("fav/Empty");
  run.disk.AddFile("fav/Links/Mail.url", "https://mail.example/?a=1&b=2");
  run.disk.AddFile("fav/Links/Tools/Paint.url", "N/A");
  run.Generate();
  EXPECT_EQ(run.output.contents,
            "<html><head><title>My Favorites</title>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
            "</head>\r\n"
            "<p><font size=5><strong>Tools</strong></font></p>\r\n"
            "<p><a href=\"N/A\">Paint</a></p>\r\n"
            "<p><font size=5><strong>Links</strong></font></p>\r\n"
            "<p><a href=\"https://mail.example/?a=1&amp;b=2\">Mail</a></p>\r\n"
            "<p><font size=5><strong>Miscellaneous</strong></font></p>\r\n"
            "<p><a href=\"https://start.example/\">Start</a></p>\r\n"
            "</body></html>\r\n");
  EXPECT_FALSE(run.generate_mode);
  EXPECT_TRUE(run.listing.lines.empty());
  EXPECT_EQ(run.output.open_files, 0);
}

// A folder that was never added to the fake disk raises no error. The head takes 119 bytes and the
// tail 16, so the page of 135 bytes goes out as a block of 128 and a rest of 7.
TEST(Generate, EmptyTreeGivesHeadAndTailOnly) {
  GenerateRun run;
  run.Generate("missing");
  EXPECT_EQ(run.output.contents,
            std::string(kPageHead1) + "\r\n" + std::string(kPageCharset) +
                "\r\n" + std::string(kPageHead2) + "\r\n" +
                std::string(kPageTail) + "\r\n");
  // The tail's line fills the first block; the rest goes at the close.
  EXPECT_EQ(run.output.writes.size(), 2u);
}

TEST(Generate, ModeIsTrueOnlyWhileTheWalkRuns) {
  struct Watching : FakeDisk {
    const bool* mode = nullptr;
    std::vector<bool> seen;
    std::string ReadShortcutURL(const std::string& path) override {
      // Reads the flag at the moment a shortcut is read, in the middle of the walk; mode must
      // point at the flag before Generate starts.
      seen.push_back(*mode);
      return FakeDisk::ReadShortcutURL(path);
    }
  };
  auto disk = std::make_unique<Watching>();
  disk->AddFile("fav/a.url", "u");
  FakeOutput output;
  ListingLines listing;
  bool generate_mode = false;
  disk->mode = &generate_mode;
  HtmlWriter html_out(output, generate_mode);
  Generate(html_out, "p.htm", "fav", *disk, listing);
  EXPECT_EQ(disk->seen, std::vector<bool>{true});
  EXPECT_FALSE(generate_mode);
}

TEST(HtmlWriter, CloseHTMLReleasesTheFileWhenItFails) {
  const struct {
    const char* what;
    int fail_write;
    int close_error;
  } kCases[] = {{"the last block", 2, 0}, {"the close itself", 0, 1117}};
  for (const auto& c : kCases) {
    FakeOutput output;
    output.fail_write = c.fail_write;
    output.close_error = c.close_error;
    bool generate_mode = false;
    HtmlWriter html_out(output, generate_mode);
    html_out.OpenHTML("page.htm");
    // The head's 119 bytes and this line's 26 make 145, so 17 are left over; the tail brings them
    // to 33, which CloseHTML sends as the second write, the one that fails in the first case.
    html_out.WriteLink("a", "u");  // fills the first block: one write
    EXPECT_THROW(html_out.CloseHTML(), EInOutError) << c.what;
    EXPECT_FALSE(generate_mode) << c.what;
    EXPECT_EQ(output.open_files, 0) << c.what;
    // The writer is free for the next page.
    output.fail_write = output.close_error = 0;
    html_out.OpenHTML("page.htm");
    html_out.CloseHTML();
    EXPECT_EQ(output.contents, std::string(kPageHead1) + "\r\n" +
                                   std::string(kPageCharset) + "\r\n" +
                                   std::string(kPageHead2) + "\r\n" +
                                   std::string(kPageTail) + "\r\n")
        << c.what;
  }
}

TEST(Generate, FailingCreateRaisesAndLeavesModeDown) {
  GenerateRun run;
  run.output.create_error = 5;
  try {
    run.Generate();
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.code(), 5);
    EXPECT_STREQ(e.what(), "File access denied");
  }
  EXPECT_FALSE(run.generate_mode);
  EXPECT_TRUE(run.disk.log.empty());  // the walk never started
}

using pindrel_testing::GenerateOnDisk;
using pindrel_testing::kOneLinkPage;
using pindrel_testing::NothingHolds;
using pindrel_testing::ReadFile;

// On real files, through each system's own output.
TEST_F(GenerateOnDisk, ReplacesALongerFileWholeAndLetsItGo) {
  const std::string out = dir_ / "page.htm";
  // Longer than the new page, so any part of the old one left behind would show in the comparison.
  pindrel_testing::WriteFile(out, std::string(5000, 'z'));
  EXPECT_EQ(GenerateInto(out), 0);
  EXPECT_EQ(ReadFile(out), kOneLinkPage);
  EXPECT_TRUE(NothingHolds(out));
  EXPECT_TRUE(NothingHolds(dir_ / "fav/a.url"));
}

// A page that fails partway, from its first write to its last, leaves the
// page that was there as it was and nothing beside it; the next Generate
// replaces it whole.
TEST_F(GenerateOnDisk, AFailedPageLeavesTheOldOneAsItWas) {
  // These links take 89 or 90 bytes each on the page, 2690 in all, so that there are blocks enough
  // to fail at the start, in the middle and at the end.
  for (int i = 0; i < 30; ++i) {
    pindrel_testing::WriteFile(dir_ / ("fav/site" + std::to_string(i) + ".url"),
                               pindrel_testing::ShortcutText("https://example.org/" +
                                                             std::string(40, 'p')));
  }
  const std::string out = dir_ / "page.htm";
  const std::string old_page(5000, 'o');
  pindrel_testing::WriteFile(out, old_page);
  // The page takes 23 writes: 22 blocks of 128 bytes and the rest.
  for (const int k : {1, 2, 12, 23}) {
    pindrel_testing::FaultyOutput output;
    output.fail_write = k;
    bool generate_mode = false;
    HtmlWriter html_out(output, generate_mode);
    std::unique_ptr<Disk> disk = MakeSystemDisk();
    ListingLines listing;
    int code = 0;
    try {
      Generate(html_out, out, dir_ / "fav", *disk, listing);
    } catch (const EInOutError& e) {
      code = e.code();
    }
    EXPECT_EQ(code, 112) << k;
    EXPECT_FALSE(generate_mode) << k;
    EXPECT_EQ(ReadFile(out), old_page) << k;
    EXPECT_EQ(pindrel_testing::NamesIn(dir_.path()),
              (std::vector<std::string>{"fav", "page.htm"}))
        << k;
    EXPECT_TRUE(NothingHolds(out)) << k;
  }
  EXPECT_EQ(GenerateInto(out), 0);
  const std::string page = ReadFile(out);
  EXPECT_EQ(page.size(), 22u * 128 + 111);
  EXPECT_EQ(page.rfind(pindrel_testing::kOneLinkPage, 0), std::string::npos);
  EXPECT_TRUE(page.ends_with("</body></html>\r\n"));
  EXPECT_EQ(pindrel_testing::NamesIn(dir_.path()),
            (std::vector<std::string>{"fav", "page.htm"}));
}

TEST_F(GenerateOnDisk, LongPathIsUsedWhole) {
  // Each step adds 101 characters, which takes a shorter path to between 600 and 700, well past
  // the 260 of Windows' MAX_PATH, while each added name is only 100 long.
  std::string folder = dir_.path();
  while (folder.size() < 600) folder += "/" + std::string(100, 'd');
  pindrel_testing::MakeDirs(folder);
  const std::string out = folder + "/page.htm";
  EXPECT_EQ(GenerateInto(out), 0);
  EXPECT_EQ(ReadFile(out), kOneLinkPage);
  EXPECT_TRUE(NothingHolds(out));
}

}  // namespace
}  // namespace favorites
