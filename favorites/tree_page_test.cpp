/*
 * Builds small folder trees in a FakeDisk, writes the page into a FakeOutput and compares the
 * resulting HTML, the returned counts and the disk's log with expected values. Except where the
 * two walks are meant to disagree, one disk serves both the counting walk and the page's walk, so
 * its log holds the traces of both. Tree() and SummaryLine() cut out the parts that depend on the
 * favorites, which leaves the style, the script and the header free to change without touching the
 * expected text. The last three tests bypass the page and feed tables of strings straight to the
 * escaping and host functions.
 */
#include "tree_page.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "in_out_error.h"
#include "testing.h"

namespace favorites {
namespace {

using pindrel_testing::FakeDisk;
using pindrel_testing::FakeOutput;

// The part of a page between the start of the tree and the end of <main>.
std::string Tree(const std::string& page) {
  // The marker includes its line end, so the result starts at the first folder's <li>. The list's
  // own closing tag lies before </main> and stays in, which is why each full expected text ends in
  // "</ul>\n" and an empty tree yields just that.
  const std::string start = "<ul class=\"tree\">\n";
  const size_t from = page.find(start);
  const size_t to = page.find("</main>");
  // Without this check a missing marker would not fail cleanly: npos plus the marker's length
  // wraps round to a small offset, and the cut would return an unrelated piece of the page.
  if (from == std::string::npos || to == std::string::npos) return "(no tree)";
  return page.substr(from + start.size(), to - from - start.size());
}

// Returns the line from its <p> up to, but not including, the line end, so the expected strings
// need no "\n".
std::string SummaryLine(const std::string& page) {
  const size_t from = page.find("<p class=\"sum\">");
  if (from == std::string::npos) return "(none)";
  return page.substr(from, page.find('\n', from) - from);
}

// A small tree with something of each kind.
void AddSampleTree(FakeDisk& disk) {
  // A shortcut right under the root, added first although the page must show it last, under
  // "Miscellaneous".
  disk.AddFile("fav/Start.url", "https://start.example/");
  disk.AddDir("fav/Empty");
  // Nothing here is a link, yet the entry is shown as text, so Hollow and Deeper must both appear
  // with "0 links", unlike Empty, which is left out.
  disk.AddFile("fav/Hollow/Deeper/none.url", "N/A");
  disk.AddFile("fav/News/Asia/Japan/NHK.url", "https://www3.nhk.or.jp/news/");
  // The name and the URL both hold markup characters, to prove that each is escaped wherever it is
  // written: in the title, in the text and in <code>.
  disk.AddFile("fav/News/Asia/Japan/Bad <&> \"x\".url", "javascript:alert('<hi>')");
  // The user and password belong in the href and the title but must not show up in the host beside
  // the link; the port must.
  disk.AddFile("fav/News/Wire.url", "http://user:pw@wire.example:8080/a?b=1&c=\"2\"");
  // A lone E9 byte is not valid UTF-8, so it is read through the code page and comes out as C3 A9,
  // in the name and in the URL alike.
  disk.AddFile("fav/News/caf\xE9.url", "http://x/\xE9");  // windows-1252 bytes
  disk.AddDir("fav/.git");
  // A valid link that must not be found: the walk does not enter folders whose name starts with a
  // dot. If it did, the link and folder counts below would rise.
  disk.AddFile("fav/.git/hidden.url", "https://no/");
}

// Compares the whole tree, so order matters: inside a folder the subfolders come before its own
// links, and siblings keep the order in which AddSampleTree adds them (NHK before Bad). Reordering
// the sample means reordering the expected text.
TEST(TreePage, NestsFoldersParentFirstWithTheirCounts) {
  FakeDisk disk;
  AddSampleTree(disk);
  FakeOutput output;
  const TreePageCounts counts = WriteTreePage("fav", "tree.html", disk, disk, output,
                                              AnsiCodePage::Default());
  // News says 3 links because the number covers all levels: NHK two folders down, plus Wire and
  // café. The script entry beside NHK is not counted, so Asia and Japan say 1.
  EXPECT_EQ(Tree(output.contents),
            "<li><details><summary>Hollow <span class=\"n\">0 links</span></summary>\n"
            "<ul>\n"
            "<li><details><summary>Deeper <span class=\"n\">0 links</span></summary>\n"
            "<ul>\n"
            "<li><span>none</span> <span class=\"tag\">no URL</span></li>\n"
            "</ul>\n"
            "</details></li>\n"
            "</ul>\n"
            "</details></li>\n"
            "<li><details><summary>News <span class=\"n\">3 links</span></summary>\n"
            "<ul>\n"
            "<li><details><summary>Asia <span class=\"n\">1 link</span></summary>\n"
            "<ul>\n"
            "<li><details><summary>Japan <span class=\"n\">1 link</span></summary>\n"
            "<ul>\n"
            "<li><a href=\"https://www3.nhk.or.jp/news/\" "
            "title=\"https://www3.nhk.or.jp/news/\">NHK</a> "
            "<span class=\"h\">www3.nhk.or.jp</span></li>\n"
            "<li><span title=\"javascript:alert('&lt;hi&gt;')\">Bad &lt;&amp;&gt; "
            "&quot;x&quot;</span> <span class=\"tag\">script, not a link</span> "
            "<code>javascript:alert('&lt;hi&gt;')</code></li>\n"
            "</ul>\n"
            "</details></li>\n"
            "</ul>\n"
            "</details></li>\n"
            "<li><a href=\"http://user:pw@wire.example:8080/a?b=1&amp;c=&quot;2&quot;\" "
            "title=\"http://user:pw@wire.example:8080/a?b=1&amp;c=&quot;2&quot;\">"
            "Wire</a> <span class=\"h\">http://wire.example:8080</span></li>\n"
            "<li><a href=\"http://x/\xC3\xA9\" title=\"http://x/\xC3\xA9\">caf\xC3\xA9</a> "
            "<span class=\"h\">http://x</span></li>\n"
            "</ul>\n"
            "</details></li>\n"
            "<li><details><summary>Miscellaneous <span class=\"n\">1 link</span></summary>\n"
            "<ul>\n"
            "<li><a href=\"https://start.example/\" title=\"https://start.example/\">"
            "Start</a> <span class=\"h\">start.example</span></li>\n"
            "</ul>\n"
            "</details></li>\n"
            "</ul>\n");
  // The numbers count links: not the entries shown as text (a script, no URL).
  EXPECT_EQ(SummaryLine(output.contents), "<p class=\"sum\">4 links in 6 folders</p>");
  // The links are NHK, Wire, café and Start; the two entries without a usable URL are none and
  // Bad.
  EXPECT_EQ(counts.links, 4u);
  EXPECT_EQ(counts.without_url, 2u);
  // Hollow, Deeper, News, Asia, Japan and Miscellaneous; Empty and .git do not count.
  EXPECT_EQ(counts.folders, 6u);
  EXPECT_EQ(output.open_files, 0);
  EXPECT_EQ(output.writes.size(), 1u);  // 64 KiB blocks: one write at the close
}

// Guards the cost of a page: a second read of a shortcut within one walk, or a third walk, would
// raise the numbers in the log.
TEST(TreePage, ReadsEachShortcutOncePerWalk) {
  FakeDisk disk;
  AddSampleTree(disk);
  FakeOutput output;
  WriteTreePage("fav", "tree.html", disk, disk, output, AnsiCodePage::Default());
  std::map<std::string, int> reads, searches;
  for (const std::string& entry : disk.log) {
    if (entry.rfind("read ", 0) == 0) ++reads[entry];
    if (entry.rfind("open ", 0) == 0) ++searches[entry];
  }
  // The counting walk reads each shortcut too, as only its URL says
  // whether it counts as a link.
  EXPECT_EQ(reads.size(), 6u);
  // Two reads, one per walk, since the same disk is passed for both. The six entries are the
  // sample's shortcuts without the one under .git.
  for (const auto& [entry, n] : reads) EXPECT_EQ(n, 2) << entry;
  // Both walks search every folder: the counting one and the page's.
  EXPECT_EQ(searches["open fav/News/Asia/*.*"], 2);
  // Each search must be closed again by the end, also those of folders that turned out to have
  // nothing to show.
  EXPECT_EQ(disk.open_searches, 0);
}

TEST(TreePage, EmptyTreeIsAPageWithoutFolders) {
  FakeDisk disk;
  // Two levels, so that a folder holding only an empty folder is seen to be left out as well.
  disk.AddDir("fav/Empty/Deeper");
  FakeOutput output;
  WriteTreePage("fav", "tree.html", disk, disk, output, AnsiCodePage::Default());
  EXPECT_EQ(Tree(output.contents), "</ul>\n");
  EXPECT_EQ(SummaryLine(output.contents), "<p class=\"sum\">0 links in 0 folders</p>");
  // A missing folder is read as an empty one, as by every walk.
  FakeOutput missing;
  WriteTreePage("nowhere", "tree.html", disk, disk, missing, AnsiCodePage::Default());
  EXPECT_EQ(Tree(missing.contents), "</ul>\n");
}

// The page needs nothing from outside and runs only its own script: no
// address in its fixed parts, and a policy that forbids loading anything.
TEST(TreePage, FixedPartsLoadNothingFromOutside) {
  // The disk stays empty on purpose: one single link would put "href=" and "https:" into the page
  // and hide what the fixed parts contain.
  FakeDisk disk;
  FakeOutput output;
  WriteTreePage("fav", "tree.html", disk, disk, output, AnsiCodePage::Default());
  const std::string& page = output.contents;
  for (const char* banned : {"src=", "href=", "url(", "@import", "http:", "https:",
                             "//", "fetch(", "XMLHttpRequest", "innerHTML",
                             "insertAdjacentHTML", "document.write", "eval("}) {
    // "//" would be a comment or an address; the script has neither.
    EXPECT_EQ(page.find(banned), std::string::npos) << banned;
  }
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  // Only the start of the hash is matched, so a change of the style does not break this line. It
  // does not prove that the hash fits the style.
  EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'sha256-"),
            std::string::npos);
  // The box starts out hidden and it takes the page's script to reveal it, so a reader without
  // scripts never sees a search box that does nothing.
  EXPECT_NE(page.find("<div id=\"find\" hidden>"), std::string::npos);
  EXPECT_EQ(page.find('\r'), std::string::npos);
}

// The second walk meets a tree that changed since the counting walk: counts
// that no longer belong to their folder are left out rather than shown
// wrong, and what the page shows is what the second walk found.
TEST(TreePage, FolderChangedBetweenTheWalksShowsNoNumber) {
  // B exists only for the counting walk and C only for the page's walk, while A is in both but has
  // gained a link in between.
  FakeDisk counted, now;
  counted.AddFile("fav/A/one.url", "https://a.example/");
  counted.AddFile("fav/B/two.url", "https://b.example/");
  now.AddFile("fav/A/one.url", "https://a.example/");
  now.AddFile("fav/A/new.url", "https://a.example/new");
  now.AddFile("fav/C/three.url", "https://c.example/");
  FakeOutput output;
  // The order of the arguments matters: the page is written from `now`, and `counted` supplies
  // just the numbers.
  WriteTreePage("fav", "tree.html", now, counted, output, AnsiCodePage::Default());
  const std::string tree = Tree(output.contents);
  // A still matches its record, so it keeps the counted number, 1, although two links now stand
  // below it. The numbers are not corrected during the second walk.
  EXPECT_NE(tree.find("<summary>A <span class=\"n\">1 link</span></summary>"),
            std::string::npos)
      << tree;
  // C meets a record that is not its own, so its summary has no number at all, not even "0 links".
  EXPECT_NE(tree.find("<summary>C</summary>"), std::string::npos) << tree;
  EXPECT_NE(tree.find(">new</a>"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("two"), std::string::npos) << tree;
}

// Each --dead mode on a folder of one dead link, one live link and a script
// URL that the results call dead too (a script URL is never linked, so never
// dead, nor counted as a link); a folder whose only link is dead goes with
// it under drop.
TEST(TreePage, AppliesTheDeadLinksModes) {
  const std::string live =
      "<li><a href=\"https://live.example/\" title=\"https://live.example/\">live</a> "
      "<span class=\"h\">live.example</span></li>\n";
  const std::string script =
      "<li><span title=\"javascript:void(0)\">script</span> <span class=\"tag\">"
      "script, not a link</span> <code>javascript:void(0)</code></li>\n";
  // Stops before </li>, so that each mode can add its own tag or none; `other_folder` ends the
  // same way.
  const std::string dead_as_is =
      "<li><a href=\"https://dead.example/\" title=\"https://dead.example/\">dead</a> "
      "<span class=\"h\">dead.example</span>";
  const std::string other_folder =
      "<li><details><summary>G <span class=\"n\">1 link</span></summary>\n<ul>\n"
      "<li><a href=\"https://dead.example/2\" title=\"https://dead.example/2\">gone</a> "
      "<span class=\"h\">dead.example</span>";
  const struct {
    DeadMode mode;
    std::string want;
    // Under drop this is 2, one link in F and the one in G. The script entry stays in F although
    // its result is kGone, and G disappears because nothing is left in it.
    unsigned long dropped;
  } kCases[] = {
      {DeadMode::kKeep,
       "<li><details><summary>F <span class=\"n\">2 links</span></summary>\n<ul>\n" +
           dead_as_is + "</li>\n" + live + script + "</ul>\n</details></li>\n" +
           other_folder + "</li>\n</ul>\n</details></li>\n</ul>\n",
       0},
      {DeadMode::kMark,
       "<li><details><summary>F <span class=\"n\">2 links</span></summary>\n<ul>\n" +
           dead_as_is + " <span class=\"tag\">dead</span></li>\n" + live + script +
           "</ul>\n</details></li>\n" + other_folder +
           " <span class=\"tag\">dead</span></li>\n</ul>\n</details></li>\n</ul>\n",
       0},
      {DeadMode::kDrop,
       "<li><details><summary>F <span class=\"n\">1 link</span></summary>\n<ul>\n" +
           live + script + "</ul>\n</details></li>\n</ul>\n",
       2},
      {DeadMode::kArchive,
       "<li><details><summary>F <span class=\"n\">2 links</span></summary>\n<ul>\n"
       "<li><a href=\"https://web.archive.org/web/20231114221320/https://dead.example/\" "
       "title=\"https://dead.example/\">dead</a> <span class=\"h\">dead.example</span> "
       "<span class=\"tag\">archived copy</span></li>\n" +
           live + script + "</ul>\n</details></li>\n" +
           "<li><details><summary>G <span class=\"n\">1 link</span></summary>\n<ul>\n"
           "<li><a href=\"https://web.archive.org/web/https://dead.example/2\" "
           "title=\"https://dead.example/2\">gone</a> <span class=\"h\">dead.example</span> "
           "<span class=\"tag\">archived copy</span></li>\n</ul>\n</details></li>\n</ul>\n",
       0},
  };
  for (const auto& c : kCases) {
    FakeDisk disk;
    disk.AddFile("fav/F/dead.url", "https://dead.example/");
    disk.AddFile("fav/F/live.url", "https://live.example/");
    disk.AddFile("fav/F/script.url", "javascript:void(0)");
    disk.AddFile("fav/G/gone.url", "https://dead.example/2");
    // The time becomes the 14-digit stamp in the archive address expected for this link. gone.url
    // gets no time, so its expected address has no stamp, and the one case covers both forms.
    disk.times["fav/F/dead.url"] = {0, 1700000000};  // its modification time
    LinkClassSet dead;
    // Only this class counts as dead. The live link has a result too, kOk, and must come out the
    // same in each mode.
    dead.Add(LinkClass::kGone);
    const DeadLinks dead_links(c.mode, dead,
                               {{"https://dead.example/", LinkClass::kGone},
                                {"https://dead.example/2", LinkClass::kGone},
                                {"https://live.example/", LinkClass::kOk},
                                {"javascript:void(0)", LinkClass::kGone}});
    FakeOutput output;
    const TreePageCounts counts = WriteTreePage("fav", "tree.html", disk, disk, output,
                                                AnsiCodePage::Default(), &dead_links);
    EXPECT_EQ(Tree(output.contents), c.want) << static_cast<int>(c.mode);
    EXPECT_EQ(counts.dropped, c.dropped) << static_cast<int>(c.mode);
  }
}

// Exactly what `open` opens is clickable: web pages and mail. Everything
// else, which may start a program, is shown as text with its URL.
TEST(TreePage, OnlyWebLinksAreClickable) {
  // The last case has a leading blank and a tab inside the scheme. Browsers drop both and would
  // run the script, so it must be recognized as one, not merely as some unknown scheme.
  const struct {
    const char* url;
    const char* tag;  // "" for a link
  } kCases[] = {
      {"https://a.example/", ""},
      {"HTTP://a.example/", ""},
      {"ftp://a.example/f", ""},
      {"mailto:someone@a.example", ""},
      {"ms-msdt:/id PCWDiagnostic", "not a web link"},
      {"file:///C:/Windows/system32/calc.exe", "not a web link"},
      {"search-ms:query=x", "not a web link"},
      {"C:\\tools\\run.bat", "not a web link"},
      {" java\tscript:alert(1)", "script, not a link"},
  };
  for (const auto& c : kCases) {
    FakeDisk disk;
    disk.AddFile("fav/x.url", c.url);
    FakeOutput output;
    const TreePageCounts counts = WriteTreePage("fav", "tree.html", disk, disk, output,
                                                AnsiCodePage::Default());
    const std::string tree = Tree(output.contents);
    if (*c.tag == '\0') {
      EXPECT_NE(tree.find("<a href="), std::string::npos) << c.url << tree;
      EXPECT_EQ(counts.links, 1u) << c.url;
    } else {
      // Looks for any anchor, not just one with an href first, so that a changed order of
      // attributes cannot hide a link that should be text.
      EXPECT_EQ(tree.find("<a "), std::string::npos) << c.url << tree;
      // The tag must be followed directly by <code>, which shows that the URL is still there to
      // read.
      EXPECT_NE(tree.find(std::string("<span class=\"tag\">") + c.tag + "</span> <code>"),
                std::string::npos)
          << c.url << tree;
      EXPECT_EQ(counts.without_url, 1u) << c.url;
    }
  }
}

// The host beside a link says "http://" where the link is http, so that
// the http and https links of one site tell apart; other links show the
// host alone, and a URL without a host its scheme, as before.
TEST(TreePage, ShowsTheSchemeBesideTheHostOfHttpLinksOnly) {
  const struct { const char* url; const char* shown; } kCases[] = {
      {"https://a.example/", "a.example"},
      {"http://a.example/", "http://a.example"},
      {"HTTP://A.example:8080/x", "http://A.example:8080"},
      {"http://user:pw@a.example/", "http://a.example"},
      {" http://spaced.example/", "http://spaced.example"},
      {"ftp://a.example/f", "a.example"},
      {"mailto:me@a.example", "mailto"},
      {"http:a.example", "http"},
  };
  for (const auto& c : kCases) {
    FakeDisk disk;
    disk.AddFile("fav/x.url", c.url);
    FakeOutput output;
    WriteTreePage("fav", "tree.html", disk, disk, output, AnsiCodePage::Default());
    const std::string tree = Tree(output.contents);
    EXPECT_NE(tree.find(std::string("</a> <span class=\"h\">") + c.shown + "</span></li>"),
              std::string::npos)
        << c.url << "\n" << tree;
  }
}

// Two backups of one folder that each hold the same shortcut without a URL
// show it once, as they show a link of one URL once; in another folder it
// stays, and without dedupe every copy stays.
TEST(TreePage, MergedTreesShowAnEntryWithoutUrlOncePerFolder) {
  FakeDisk disk;
  for (const char* root : {"a", "b"}) {
    disk.AddFile(std::string(root) + "/Tools/Broken.url", "N/A");
    disk.AddFile(std::string(root) + "/Tools/Paint.url", "https://paint.example/");
  }
  // Differs from Broken only in case. With dedupe the three entries in Tools become one, which
  // with the one in Old makes 2; with kNone all stay, 3 + 1 = 4.
  disk.AddFile("b/Tools/broken.url", "");
  disk.AddFile("b/Old/Broken.url", "N/A");
  // kAnywhere also expects 2: entries without a URL are merged within a folder only, even where
  // links are merged across the whole tree. The folders stay at 2 in each mode, as merging the two
  // Tools folders does not depend on dedupe.
  const struct {
    Dedupe dedupe;
    unsigned long without_url, links;
    const char* summary;
  } kCases[] = {
      {Dedupe::kFolder, 2, 1, "<p class=\"sum\">1 link in 2 folders</p>"},
      {Dedupe::kAnywhere, 2, 1, "<p class=\"sum\">1 link in 2 folders</p>"},
      {Dedupe::kNone, 4, 2, "<p class=\"sum\">2 links in 2 folders</p>"},
  };
  for (const auto& c : kCases) {
    const LinkOptions options{LinkFiles::kUrl, c.dedupe, UrlMatch::kExact};
    // Both walks get the same options; otherwise the numbers in the summaries would count entries
    // that the page has merged away.
    LinkWalk walk(disk, options), count_walk(disk, options);
    FakeOutput output;
    const TreePageCounts counts = WriteTreePage(
        {"a", "b"}, "tree.html", walk, count_walk, output, AnsiCodePage::Default());
    const std::string tree = Tree(output.contents);
    size_t shown = 0;
    // Counts the entries in the HTML itself, so that the page and the returned counts are checked
    // independently of each other.
    for (size_t at = tree.find("no URL"); at != std::string::npos;
         at = tree.find("no URL", at + 1)) {
      ++shown;
    }
    EXPECT_EQ(shown, c.without_url) << static_cast<int>(c.dedupe) << "\n" << tree;
    EXPECT_EQ(counts.without_url, c.without_url) << static_cast<int>(c.dedupe);
    EXPECT_EQ(counts.links, c.links) << static_cast<int>(c.dedupe);
    EXPECT_EQ(SummaryLine(output.contents), c.summary) << static_cast<int>(c.dedupe);
  }
}

TEST(TreePage, FailedWriteIsRaisedWithTheFileReleased) {
  FakeDisk disk;
  // Enough to fill three blocks: each URL has 60 characters and is written twice per link, so 2000
  // links take over 240,000 bytes, more than 3 * 65,536 = 196,608.
  for (int i = 0; i < 2000; ++i) {
    disk.AddFile("fav/s" + std::to_string(10000 + i) + ".url",
                 "https://example.org/" + std::string(40, 'x'));
  }
  FakeOutput output;
  // The third write fails, so two blocks have arrived by then, and nothing may be written after
  // the failure.
  output.fail_write = 3;
  EXPECT_THROW(WriteTreePage("fav", "tree.html", disk, disk, output,
                             AnsiCodePage::Default()),
               EInOutError);
  EXPECT_EQ(output.open_files, 0);
  EXPECT_EQ(output.contents.size(), 2u * 64u * 1024u);  // whole blocks only

  FakeOutput refused;
  // Here the failure comes before any output. The test catches the exception itself because it has
  // to look at the code and the operation, not just at the type.
  refused.create_error = 5;
  try {
    WriteTreePage("fav", "tree.html", disk, disk, refused, AnsiCodePage::Default());
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.code(), 5);
    EXPECT_EQ(e.operation(), "create");
  }
}

TEST(PageText, EscapesMarkupAndTurnsWhatHtmlCannotHoldIntoSpaces) {
  using namespace std::string_view_literals;
  // The views carry their length, as a plain C string would end at the NUL. "\x01" stands apart
  // from "e", which would otherwise be read as another hex digit. Each control character gives one
  // space, so two between blanks give five in a row; U+00A0, just past that range, stays. A single
  // quote is not escaped, so attributes must be written in double quotes. Text that looks escaped
  // already is escaped again.
  const struct { std::string_view in, want; } kCases[] = {
      {"Q&A <b> \"x\" 'y'"sv, "Q&amp;A &lt;b&gt; &quot;x&quot; 'y'"sv},
      {"&amp;"sv, "&amp;amp;"sv},
      {"a\tb\nc\rd\x01" "e\x7f"sv, "a b c d e "sv},
      {"nul\0x"sv, "nul x"sv},
      {"c1 \xC2\x81 \xC2\x9F end"sv, "c1     end"sv},
      {"\xC2\xA0nbsp caf\xC3\xA9"sv, "\xC2\xA0nbsp caf\xC3\xA9"sv},
      {"non \xEF\xB7\x90 \xEF\xBF\xBF \xF0\x9F\xBF\xBE"sv,
       "non \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"sv},
      {"emoji \xF0\x9F\x98\x80"sv, "emoji \xF0\x9F\x98\x80"sv},
      {"bad \xFF"sv, "bad \xEF\xBF\xBD"sv},
  };
  for (const auto& c : kCases) {
    // A new string for each case, since the function appends to what is there.
    std::string out;
    AppendPageText(c.in, &out);
    EXPECT_EQ(out, c.want) << c.in;
  }
}

TEST(PageUrl, EscapesForTheAttributeAndPercentEncodesControls) {
  // Controls are encoded byte by byte, so C2 85 becomes %C2%85, and a noncharacter keeps its bytes
  // this way instead of turning into U+FFFD, which would change the address. Plain blanks and
  // other non-ASCII characters pass unchanged.
  const struct { const char* in; const char* want; } kCases[] = {
      {"http://x/?a=1&b=\"2\"<>", "http://x/?a=1&amp;b=&quot;2&quot;&lt;&gt;"},
      {"http://x/a b", "http://x/a b"},
      {"http://x/\na\tb\x7f", "http://x/%0Aa%09b%7F"},
      {"http://x/\xC2\x85", "http://x/%C2%85"},
      {"http://x/caf\xC3\xA9", "http://x/caf\xC3\xA9"},
      {"http://x/\xEF\xBF\xBE", "http://x/%EF%BF%BE"},
  };
  for (const auto& c : kCases) {
    std::string out;
    AppendPageUrl(c.in, &out);
    EXPECT_EQ(out, c.want) << c.in;
  }
}

TEST(UrlHost, TakesTheAuthorityWithoutItsUser) {
  const struct { const char* url; const char* host; } kCases[] = {
      {"https://example.org/a/b", "example.org"},
      {"HTTP://Example.ORG", "Example.ORG"},
      {"https://user:pw@example.org:8080/x?y#z", "example.org:8080"},
      {"https://a@b@example.org/", "example.org"},
      {"https://example.org?q=/x", "example.org"},
      {"https://example.org#f", "example.org"},
      {"http://example.org\\evil", "example.org"},
      {"  https://spaced.example/ ", "spaced.example"},
      {"mailto:me@example.org", "mailto"},
      {"file:///C:/x.htm", "file"},
      {"file://server/share", "server"},
      {"no scheme here", ""},
      {"://x", ""},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
}

}  // namespace
}  // namespace favorites
