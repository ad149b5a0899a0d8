// End-to-end tests of pindrel-cli: real processes, real files. What holds
// on every system; cli_posix_test.cpp and cli_win32_test.cpp hold the rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_testing.h"
#include "testing.h"

namespace {

using pindrel_testing::Child;
using pindrel_testing::Example;
using pindrel_testing::kExampleListing;
using pindrel_testing::kExamplePage;
using pindrel_testing::ReadFile;
using pindrel_testing::RunCli;
using pindrel_testing::ShownWalkPath;
using pindrel_testing::Stdout;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;
using pindrel_testing::WriteShortcut;
using Result = pindrel_testing::ProcessResult;

// The example tree runs through the whole program, and the output is compared with the constant
// byte for byte, so a change in order, indentation or line ends fails here. On a wrong exit status
// the program's own error text is printed with the failure.
TEST(Cli, ScanPrintsTheListingOfTheExampleTree) {
  const Result r = RunCli({"scan", Example()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kExampleListing);
  EXPECT_EQ(r.err, "");
}

// Both destinations are held to the same constant, so the page written to a file and the page sent
// to standard output may not differ by a byte.
TEST(Cli, GenerateWritesThePageToAFileOrStandardOutput) {
  TempDir dir;
  const std::string page = dir / "page.htm";
  Result r = RunCli({"generate", Example(), page});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The joined streams are empty only if both are: with the page going to a file, the run has
  // nothing to say on either one.
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(ReadFile(page), kExamplePage);

  r = RunCli({"generate", Example(), "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kExamplePage);
}

// Only marks of the tree page are checked here (its doctype, one folder's count, one link), not
// its full text, so its styling can change without touching this test. The classic page is
// compared whole.
TEST(Cli, GenerateTreeStyleWritesTheTreePage) {
  TempDir dir;
  const std::string page = dir / "tree.html";
  Result r = RunCli({"generate", "--style=tree", Example(), page});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  const std::string html = ReadFile(page);
  // rfind with position 0 can match only at the very start, so this means "begins with" and gives
  // npos otherwise. The same idiom is used throughout this file.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(html.find("<summary>Links <span class=\"n\">2 links</span></summary>"),
            std::string::npos);
  EXPECT_NE(html.find("<a href=\"https://www.getpaint.net/\""), std::string::npos);

  // Naming the classic style must give the same page as naming none, which the test above compares
  // with the same constant.
  r = RunCli({"generate", "--style=classic", Example(), "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kExamplePage);
  // Parent folders of the output are not created. The arguments themselves are well formed, so
  // this is a failure at run time, status 1, and not a usage error, status 2. The reason that
  // follows "cannot create" is left unchecked.
  r = RunCli({"generate", "--style=tree", Example(), dir / "no/such/folder/tree.html"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("cannot create"), std::string::npos) << r.err;
}

TEST(Cli, ArgumentsFollowTheUsualConventions) {
  TempDir dir;
  // The one shortcut gives the folder a listing that begins with " a\n", which the rows that scan
  // it expect. Other rows use it as a folder that does exist, so their refusal cannot come from a
  // missing one.
  WriteFile(dir / "--help/a.url", "[InternetShortcut]\nURL=u\n");
  // Some rows depend on precedence. "-Vh" prints the version because V comes first. "--vers=2" is
  // reported under its full name, while "--dea" fits both --dead and --dead-classes and so counts
  // as unknown. In "--results --" the dashes are the option's value, not the end of the options.
  // In the last row scan accepts --loose, so the first option to be refused is --summary, ahead of
  // --style.
  const struct {
    const char* what;
    std::vector<std::string> args;
    // Either 0 or 2 in this table. Many rows name a folder "a" that the test does not create and
    // still expect 2, not the 1 of an unreadable folder: arguments are judged before any input is
    // read.
    int exit_code;
    // Compared as a beginning only, so the version rows hold whatever number follows the program's
    // name.
    const char* out_starts;  // nullptr: no standard output
    // A part of the message that tells this mistake from the others; the loop below also asks for
    // the hint to --help in each such row.
    const char* err_has;     // nullptr: no standard error
  } kCases[] = {
      {"help anywhere", {"scan", dir / "x", "--help"}, 0, "Usage: pindrel-cli", nullptr},
      {"-h", {"-h"}, 0, "Usage: pindrel-cli", nullptr},
      {"version anywhere", {"generate", "-V"}, 0, "pindrel-cli ", nullptr},
      {"--version", {"--version"}, 0, "pindrel-cli ", nullptr},
      {"-- ends the options", {"scan", "--", dir / "--help"}, 0, " a\n", nullptr},
      {"options after operands", {"scan", dir / "--help", "--utf8"}, 0, " a\n", nullptr},
      {"no command", {}, 2, nullptr, "missing command"},
      {"too few", {"scan"}, 2, nullptr, "wrong number of arguments for 'scan'"},
      {"too many", {"open", "a", "b"}, 2, nullptr, "wrong number of arguments for 'open'"},
      {"too few for generate", {"generate", "a"}, 2, nullptr, "wrong number"},
      {"too few for export", {"export", "a"}, 2, nullptr, "wrong number"},
      {"unknown command", {"list", "a"}, 2, nullptr, "unknown command 'list'"},
      // An empty name, from a script's unset variable, is neither the root
      // folder nor standard output.
      {"empty folder", {"scan", ""}, 2, nullptr, "no favorites directory given"},
      // Merged folders are separate trees: one inside another is a mistake.
      {"a folder inside another", {"scan", dir.path(), dir / "--help"}, 2, nullptr,
       "lies inside"},
      {"a folder twice", {"export", dir / "--help", dir / "--help/", dir / "b.html"}, 2,
       nullptr, "give each folder once"},
      {"empty page", {"generate", dir / "--help", ""}, 2, nullptr, "no output file given"},
      {"empty bookmarks file", {"export", dir / "--help", ""}, 2, nullptr,
       "no output file given"},
      {"unknown long option", {"--bogus", "scan", "a"}, 2, nullptr,
       "unknown option '--bogus'"},
      {"unknown short option", {"scan", "-x", "a"}, 2, nullptr, "unknown option '-x'"},
      {"code page out of range", {"--codepage=437", "scan", "a"}, 2, nullptr,
       "unknown code page '437'"},
      {"code page without number", {"scan", "a", "--codepage"}, 2, nullptr,
       "'--codepage' needs a number"},
      {"unknown style", {"generate", "--style=list", "a", "b"}, 2, nullptr,
       "unknown style 'list'"},
      {"style without value", {"generate", "a", "b", "--style"}, 2, nullptr,
       "'--style' needs a style"},
      {"style of another command", {"--style=tree", "export", "a", "b"}, 2, nullptr,
       "'--style' is for generate only"},
      {"unknown dedupe mode", {"--dedupe=some", "scan", "a"}, 2, nullptr,
       "unknown dedupe mode 'some' (use folder, all or none)"},
      {"dedupe without mode", {"scan", "a", "--dedupe"}, 2, nullptr,
       "'--dedupe' needs a mode"},
      {"a switch with a value", {"--loose=yes", "scan", "a"}, 2, nullptr,
       "option '--loose' takes no value"},
      {"a value where none is taken", {"--help=x"}, 2, nullptr,
       "option '--help' takes no value"},
      {"a value for --utf8", {"scan", "a", "--utf8=1"}, 2, nullptr,
       "option '--utf8' takes no value"},
      {"a shortened option with a value", {"--vers=2", "scan", "a"}, 2, nullptr,
       "option '--version' takes no value"},
      {"--utf8 beside generate", {"generate", dir / "--help", dir / "p.htm", "--utf8"}, 2,
       nullptr, "option '--utf8' is for scan and duplicates only"},
      {"--utf8 beside export", {"--utf8", "export", dir / "--help", dir / "b.html"}, 2,
       nullptr, "option '--utf8' is for scan and duplicates only"},
      {"grouped short options", {"-Vh"}, 0, "pindrel-cli ", nullptr},
      {"a beginning that two options share", {"--dea=x", "scan", "a"}, 2, nullptr,
       "unknown option '--dea'"},
      {"a value that begins with a dash", {"generate", dir / "--help", "-", "--results", "--"},
       0, "<html>", nullptr},
      {"a shortened option of another command", {"check", "--no-t", dir / "--help"}, 2,
       nullptr, "option '--no-toolbar' is for export only, not for 'check'"},
      {"the first option that the command does not use",
       {"scan", "--loose", "--summary", "--style=tree", dir / "--help"}, 2, nullptr,
       "option '--summary' is for check only, not for 'scan'"},
  };
  for (const auto& c : kCases) {
    const Result r = RunCli(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what << ": " << r.err;
    if (c.out_starts == nullptr) {
      EXPECT_EQ(r.out, "") << c.what;
    } else {
      EXPECT_EQ(r.out.rfind(c.out_starts, 0), 0u) << c.what << ": " << r.out;
    }
    if (c.err_has == nullptr) {
      EXPECT_EQ(r.err, "") << c.what;
    } else {
      EXPECT_NE(r.err.find(c.err_has), std::string::npos) << c.what << ": " << r.err;
      EXPECT_NE(r.err.find("Try 'pindrel-cli --help'"), std::string::npos) << c.what;
    }
  }
}

// Keeps the help to about a screen while making sure that the commands and main options stay in
// it. Someone who adds an option must find room for it within the limit.
TEST(Cli, HelpIsShort) {
  Result r = RunCli({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  size_t lines = 0;
  // The comparison adds 1 for a newline and 0 for anything else. At most 39 newlines pass the
  // check below.
  for (const char c : r.out) lines += c == '\n';
  EXPECT_LT(lines, 40u);
  for (const char* want : {"scan DIR...", "generate DIR... FILE", "export DIR... FILE",
                           "duplicates DIR...", "open FILE", "--dedupe=MODE", "--loose",
                           "--all-link-files", "--no-toolbar", "--utf8", "--codepage",
                           "Exit status", "\nFull documentation: "}) {
    EXPECT_NE(r.out.find(want), std::string::npos) << want;
  }
  // The lines made from the tables: an option of one or two commands names
  // them, and --help and --version share a line.
  const char* const kMadeFromTables[] = {
      "\n       pindrel-cli [OPTION]... check DIR...\n       pindrel-cli [OPTION]... open FILE\n\n",
      "\n  export DIR... FILE     write a bookmarks file to FILE (\"-\": standard\n"
      "                         output); a top-level Links folder is the bar\n",
      "\n      --no-toolbar       export: the Links folder as a plain folder\n",
      "\n      --utf8             scan, duplicates: convert names",
      "\n      --loose            http and https,",
      "\n  -h, --help, -V, --version  show this help, or the version, and exit\n"};
  // The leading newline ties each text to the start of a line, so the indentation and the column
  // of the description are checked too. Texts without a final newline check just the beginning of
  // their line.
  for (const char* want : kMadeFromTables) {
    EXPECT_NE(r.out.find(want), std::string::npos) << want;
  }
}

// Every option against every command: a command that does not use an
// option refuses it, naming both; one that uses it goes on to its operands
// (here a folder or file that is not there, so nothing is walked, fetched
// or written).
TEST(Cli, AnOptionIsRefusedByEachCommandThatDoesNotUseIt) {
  TempDir dir;
  // Never created, so a command that accepts the option still stops with status 1, which tells it
  // apart from a refusal with status 2.
  const std::string missing = dir / "missing";
  const std::string kCommands[] = {"scan", "generate", "export", "duplicates", "check", "open"};
  const struct {
    std::string option;
    // Used twice: word for word in the expected message, and as the list that decides which
    // commands must accept the option. The order and the "and" therefore have to match what the
    // program prints.
    std::string taken_by;  // the commands that take it, in the order above
  } kOptions[] = {
      {"--dedupe=all", "scan, generate, export and check"},
      {"--loose", "scan, generate, export, duplicates and check"},
      {"--all-link-files", "scan, generate, export, duplicates and check"},
      {"--no-toolbar", "export"},
      {"--style=tree", "generate"},
      {"--utf8", "scan and duplicates"},
      {"--codepage=1251", "scan, generate, export, duplicates, check and open"},
      {"--results=" + dir / "results.txt", "generate, export and check"},
      {"--max-age=3", "check"},
      {"--jobs=4", "check"},
      {"--per-host=1", "check"},
      {"--timeout=5", "check"},
      {"--summary", "check"},
      {"--ca-file=" + dir / "ca.pem", "check"},
      {"--dead=keep", "generate and export"},
      {"--moved=keep", "generate and export"},
      {"--dead-classes=gone", "generate, export and check"},
  };
  // Fetched once for the whole table; each option listed here must also be named in the help.
  const std::string help = RunCli({"--help"}).out;
  for (const auto& o : kOptions) {
    // Cuts the value off, as messages name the bare option: "--dedupe=all" gives "--dedupe". For
    // "--loose" find returns npos, and substr then keeps the whole text.
    const std::string name = o.option.substr(0, o.option.find('='));
    EXPECT_NE(help.find(name), std::string::npos) << name;
    // Spaces at both ends, and commas turned into spaces, let a command be looked up as a whole
    // word. "scan and duplicates" becomes " scan and duplicates ", in which " scan " is found and
    // " export " is not.
    std::string taken_by = " " + o.taken_by + " ";
    std::replace(taken_by.begin(), taken_by.end(), ',', ' ');
    for (const std::string& command : kCommands) {
      std::vector<std::string> args = {command, o.option, missing};
      // These two need an output file after the folder. Without it they would end with status 2
      // for the number of arguments, and an accepted option would look refused.
      if (command == "generate" || command == "export") args.push_back(dir / "out.html");
      const Result r = RunCli(args);
      if (taken_by.find(" " + command + " ") != std::string::npos) {
        // The message itself is not compared: results.txt and ca.pem are not created either, so
        // which missing file stops the run is left open. What counts is that it is no usage error.
        EXPECT_EQ(r.exit_code, 1) << command << " " << o.option << ": " << r.err;
        EXPECT_EQ(r.err.find("Usage:"), std::string::npos) << command << " " << o.option;
      } else {
        EXPECT_EQ(r.exit_code, 2) << command << " " << o.option;
        // The refusal must be the first thing on standard error and the usage must follow on the
        // next line, so no other message can slip in before or between them.
        EXPECT_EQ(r.err.rfind("pindrel-cli: option '" + name + "' is for " + o.taken_by +
                                  " only, not for '" + command + "'\nUsage: ",
                              0),
                  0u)
            << r.err;
      }
      EXPECT_EQ(r.out, "") << command << " " << o.option;
    }
  }
  // Checked once after all 102 runs (17 options by 6 commands). A generate or export that accepted
  // its option must find the folder missing before it creates its output.
  EXPECT_FALSE(pindrel_testing::Exists(dir / "out.html"));
}

// The check's numbers keep to their ranges, ends included, and a number out
// of range, or no number, is refused with the range.
TEST(Cli, ANumberOutsideItsRangeIsRefusedWithTheRange) {
  TempDir dir;
  const struct {
    // A list, because the value may be an argument of its own: {"--jobs", "2000"} must be refused
    // in the same words as "--jobs=2000" would be.
    std::vector<std::string> option;
    // The value is quoted as it was typed, even when empty or signed. Leading zeros are accepted
    // ("0001" is 1) but a plus sign is not. 4294967297 is 2^32 + 1: cut to 32 bits it would become
    // 1 and pass, so the range has to be checked on the full number.
    const char* refused;  // the message's start; nullptr: taken
  } kCases[] = {
      {{"--jobs=1"}, nullptr},
      {{"--jobs=1000"}, nullptr},
      {{"--jobs=0001"}, nullptr},
      {{"--jobs=0"}, "option '--jobs' takes a number from 1 to 1000, not '0'"},
      {{"--jobs=1001"}, "option '--jobs' takes a number from 1 to 1000, not '1001'"},
      {{"--jobs", "2000"}, "option '--jobs' takes a number from 1 to 1000, not '2000'"},
      {{"--jobs=x"}, "option '--jobs' takes a number from 1 to 1000, not 'x'"},
      {{"--jobs="}, "option '--jobs' takes a number from 1 to 1000, not ''"},
      {{"--jobs=+5"}, "option '--jobs' takes a number from 1 to 1000, not '+5'"},
      {{"--per-host=100000"}, nullptr},
      {{"--per-host=0"}, "option '--per-host' takes a number from 1 to 100000, not '0'"},
      {{"--per-host=100001"}, "option '--per-host' takes a number from 1 to 100000, not '100001'"},
      {{"--timeout=100000"}, nullptr},
      {{"--timeout=0"}, "option '--timeout' takes a number from 1 to 100000, not '0'"},
      {{"--timeout=4294967297"},
       "option '--timeout' takes a number from 1 to 100000, not '4294967297'"},
      {{"--max-age=0"}, nullptr},
      {{"--max-age=100000"}, nullptr},
      {{"--max-age=-1"}, "option '--max-age' takes a number from 0 to 100000, not '-1'"},
      {{"--max-age=100001"}, "option '--max-age' takes a number from 0 to 100000, not '100001'"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = {"check"};
    // The option goes between the command and the folder, for example "check --jobs 2000 DIR", so
    // a separate value that was not consumed would be left over as a further folder.
    args.insert(args.end(), c.option.begin(), c.option.end());
    args.push_back(dir / "missing");
    const Result r = RunCli(args);
    EXPECT_EQ(r.out, "") << c.option[0];
    if (c.refused == nullptr) {
      // Taken: the check goes on to find that the folder is not there.
      EXPECT_EQ(r.exit_code, 1) << c.option[0] << ": " << r.err;
      // Just the beginning is compared; the reason for a missing folder is checked in
      // UnreadableRootIsReported.
      EXPECT_EQ(r.err.rfind("pindrel-cli: cannot read '", 0), 0u) << c.option[0] << ": " << r.err;
    } else {
      EXPECT_EQ(r.exit_code, 2) << c.option[0];
      // The line break and "Usage: " after the message fix its end as well, so nothing may follow
      // the quoted value.
      EXPECT_EQ(r.err.rfind("pindrel-cli: " + std::string(c.refused) + "\nUsage: ", 0), 0u)
          << r.err;
    }
  }
}

// Three backups of one machine: folders of one path (in any case) merged
// under the first tree's name, one link per URL in a folder, the roots'
// own links together at the end.
class Backups : public ::testing::Test {
 protected:
  // Nine shortcuts that overlap in chosen ways. "Links" and "links" differ in case only. Webmail
  // has the URL of Mail under another name. The two Start links are equal once case, the default
  // port 80 and the final slash are set aside. The two BBC links are equal only under --loose. By
  // default six links remain: Mail, BBC, BBC News, Guardian, Paint and Start.
  void SetUp() override {
    WriteShortcut(dir_ / "2002/Links/Mail.url", "https://mail.example.com/");
    WriteShortcut(dir_ / "2002/News/BBC.url", "http://www.bbc.co.uk/");
    WriteShortcut(dir_ / "2002/Start.url", "http://example.com");
    WriteShortcut(dir_ / "2005/links/Mail.url", "https://mail.example.com/");
    WriteShortcut(dir_ / "2005/News/BBC News.url", "https://bbc.co.uk");
    WriteShortcut(dir_ / "2005/News/Guardian.url", "https://www.theguardian.com/");
    WriteShortcut(dir_ / "2005/Start.url", "HTTP://EXAMPLE.com:80/");
    WriteShortcut(dir_ / "2008/Links/Webmail.url", "https://mail.example.com/");
    WriteShortcut(dir_ / "2008/Tools/Paint.url", "https://www.getpaint.net/");
  }
  // Appends the three trees, oldest first. The order matters, as the first tree gives the merged
  // folders and links their names. An output file must be added after this call, since it is the
  // last operand.
  std::vector<std::string> Args(std::vector<std::string> args) {
    for (const char* year : {"2002", "2005", "2008"}) args.push_back(dir_ / year);
    return args;
  }
  // Google Test builds a new fixture for each test, so a shortcut that one test adds to these
  // trees does not show up in another.
  TempDir dir_;
};

TEST_F(Backups, MergeIntoOneTreeWithOneLinkPerUrlInAFolder) {
  Result r = RunCli(Args({"scan"}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "   *Links\n"
            "     Mail\n"
            "     =  https://mail.example.com/\n"
            "   *News\n"
            "     BBC\n"
            "     =  http://www.bbc.co.uk/\n"
            "     BBC News\n"
            "     =  https://bbc.co.uk\n"
            "     Guardian\n"
            "     =  https://www.theguardian.com/\n"
            "   *Tools\n"
            "     Paint\n"
            "     =  https://www.getpaint.net/\n"
            " Start\n"
            " =  http://example.com\n");
  // Loosely, http and https, "www." and a final "/" make no difference.
  r = RunCli(Args({"scan", "--loose"}));
  EXPECT_EQ(r.out.find("BBC News"), std::string::npos) << r.out;
  // Everything, with --dedupe=none: as many links as files.
  r = RunCli(Args({"scan", "--dedupe=none"}));
  size_t links = 0;
  // Each link prints one " =  " before its URL, also when indented in a folder, so counting these
  // marks counts the links.
  for (size_t at = r.out.find(" =  "); at != std::string::npos; at = r.out.find(" =  ", at + 1)) {
    ++links;
  }
  // Three from 2002, four from 2005 and two from 2008.
  EXPECT_EQ(links, 9u) << r.out;
  // --dedupe=all: a URL once in the whole tree.
  WriteShortcut(dir_ / "2008/Tools/Mail again.url", "https://mail.example.com/");
  r = RunCli(Args({"scan", "--dedupe=all"}));
  // The added link is the first with its URL in Tools, but Links, walked earlier, already holds
  // that URL, so it drops out of the whole tree.
  EXPECT_EQ(r.out.find("Mail again"), std::string::npos) << r.out;
  // The same files without the option: duplicates are removed within one folder only, so the link
  // in Tools comes back. This also proves that the new file was there to be dropped above.
  r = RunCli(Args({"scan"}));
  EXPECT_NE(r.out.find("Mail again"), std::string::npos) << r.out;
}

TEST_F(Backups, PageAndBookmarksFileHoldTheMergedTree) {
  std::vector<std::string> args = Args({"generate"});
  // The output follows the folders, so it has to be pushed after Args has added them.
  args.push_back("-");
  Result r = RunCli(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The News heading directly after the Mail link shows that no second link with that URL was left
  // in the merged folder.
  EXPECT_NE(r.out.find("<p><font size=5><strong>Links</strong></font></p>\r\n"
                       "<p><a href=\"https://mail.example.com/\">Mail</a></p>\r\n"
                       "<p><font size=5><strong>News</strong></font></p>\r\n"),
            std::string::npos)
      << r.out;
  // The roots' own links get a heading of their own, and the page ends straight after the single
  // Start link: the one from 2005 was recognized as the same URL.
  EXPECT_NE(r.out.find("<p><font size=5><strong>Miscellaneous</strong></font></p>\r\n"
                       "<p><a href=\"http://example.com\">Start</a></p>\r\n"
                       "</body></html>\r\n"),
            std::string::npos)
      << r.out;
  const std::string file = dir_ / "bookmarks.html";
  args = Args({"export"});
  args.push_back(file);
  r = RunCli(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string exported = ReadFile(file);
  EXPECT_NE(exported.find(" PERSONAL_TOOLBAR_FOLDER=\"true\">Links</H3>"), std::string::npos)
      << exported;
  EXPECT_EQ(exported.find("Webmail"), std::string::npos) << exported;
  // Added behind the output file, which works because options may follow the operands. The rest of
  // the command stays as it was, so only the toolbar mark should change.
  args.push_back("--no-toolbar");
  r = RunCli(args);
  // The file from the run before holds the mark, so a run that failed and left that file in place
  // would be noticed here too.
  EXPECT_EQ(ReadFile(file).find("PERSONAL_TOOLBAR_FOLDER"), std::string::npos);
}

// The counting walk merges as the page's walk does, so each number is what
// its folder shows.
TEST_F(Backups, TreePageCountsTheMergedTree) {
  std::vector<std::string> args = Args({"generate", "--style=tree"});
  args.push_back("-");
  const Result r = RunCli(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The total agrees with the parts: 1 + 3 + 1 + 1 links. Miscellaneous, which holds the roots'
  // own links, counts as the fourth folder.
  for (const char* want :
       {"<p class=\"sum\">6 links in 4 folders</p>",
        "<summary>Links <span class=\"n\">1 link</span></summary>",
        "<summary>News <span class=\"n\">3 links</span></summary>",
        "<summary>Tools <span class=\"n\">1 link</span></summary>",
        "<summary>Miscellaneous <span class=\"n\">1 link</span></summary>"}) {
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  }
  EXPECT_EQ(r.out.find("Webmail"), std::string::npos);
}

// Here shortcuts are compared across folders and trees, and the files that merging would drop are
// exactly what is listed. URLs that occur once, such as Guardian's and Paint's, do not appear.
TEST_F(Backups, DuplicatesListsEachGroupOfShortcutsWithOneUrl) {
  Result r = RunCli(Args({"duplicates"}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Gives one expected line: a path within the test's folder, in the form in which the program
  // shows it.
  auto shown = [this](const char* path) { return ShownWalkPath(dir_ / path) + "\n"; };
  // A group starts with the URL as its first shortcut spells it, then names the files in the order
  // of the trees. A blank line separates groups and none follows the last. The BBC pair is
  // missing, as its URLs differ without --loose.
  EXPECT_EQ(r.out, "https://mail.example.com/\n" + shown("2002/Links/Mail.url") +
                       shown("2005/links/Mail.url") + shown("2008/Links/Webmail.url") +
                       "\n"
                       "http://example.com\n" +
                       shown("2002/Start.url") + shown("2005/Start.url"));
  r = RunCli(Args({"duplicates", "--loose"}));
  // The new group stands between the other two, with a blank line on either side, because News is
  // walked after Links and before the roots' own links.
  EXPECT_NE(r.out.find("\n\nhttp://www.bbc.co.uk/\n" + shown("2002/News/BBC.url") +
                       shown("2005/News/BBC News.url") + "\n"),
            std::string::npos)
      << r.out;
  // One tree of its own has its duplicates too; none at all print nothing.
  r = RunCli({"duplicates", dir_ / "2008"});
  // Webmail and Paint have different URLs, so this tree has no group. Finding nothing is still a
  // success.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
}

TEST(Cli, AllLinkFilesTakesEveryKindOfLinkFile) {
  TempDir dir;
  WriteShortcut(dir / "fav/a.url", "https://a.example/");
  WriteShortcut(dir / "fav/Pinned.website", "https://pinned.example/");
  WriteFile(dir / "fav/c.desktop",
            "[Desktop Entry]\nType=Link\nName=Free Desktop\nURL=https://fd.example/\n");
  WriteFile(dir / "fav/d.desktop", "[Desktop Entry]\nType=Link\nURL=https://d.example/\n");
  WriteFile(dir / "fav/editor.desktop",
            "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
  WriteFile(dir / "fav/notes.txt", "URL=https://no.example/\n");
  Result r = RunCli({"scan", dir / "fav"});
  // Without the option only the .url file counts, though three others in the folder hold links.
  EXPECT_EQ(r.out, " a\n =  https://a.example/\n");
  r = RunCli({"scan", "--all-link-files", dir / "fav"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // A .desktop file is shown by its Name, or by its file name if it has none, as with "d". The
  // order is that of the file names a, c, d, Pinned without regard to case, not of the names
  // shown: "Free Desktop" comes before "d".
  EXPECT_EQ(r.out,
            " a\n =  https://a.example/\n"
            " Free Desktop\n =  https://fd.example/\n"
            " d\n =  https://d.example/\n"
            " Pinned\n =  https://pinned.example/\n");
  // The application entry and the text file are passed over without a message; they are not links,
  // which is no error.
  EXPECT_EQ(r.err, "");
}

// Whatever is not a web link is refused, and nothing is started for it.
TEST(Cli, OpenRefusesEverythingButWebLinks) {
  TempDir dir;
  // The rows include near misses: a scheme in capitals, one that merely begins with "http", and a
  // web address behind a dash, which a program that was handed it could take for an option.
  const struct {
    const char* url;
  } kRefused[] = {
      {"file:///usr/bin/xterm"},
      {"FILE:///C:/Windows/System32/calc.exe"},
      {"javascript:alert(1)"},
      {"data:text/html,<script>alert(1)</script>"},
      {"C:\\Windows\\System32\\calc.exe"},
      {"\\\\server\\share\\run.exe"},
      {"/usr/bin/xterm"},
      {"ms-settings:"},
      {"httpx://example.com/"},
      {"-http://example.com/"},
  };
  for (const auto& c : kRefused) {
    const std::string file = dir / "x.url";
    WriteShortcut(file, c.url);
    const Result r = RunCli({"open", file});
    EXPECT_EQ(r.exit_code, 1) << c.url;
    // The message repeats the URL as the file holds it, capitals and backslashes included, so the
    // user can recognize what was refused.
    EXPECT_EQ(r.err, "pindrel-cli: not opening '" + std::string(c.url) +
                         "': only web links are opened\n");
    EXPECT_EQ(r.out, "");
  }
  WriteFile(dir / "none.url", "[InternetShortcut]\r\n");
  // A shortcut without a URL and a file that is not there get messages of their own, and both end
  // with status 1, since the command line itself was correct.
  Result r = RunCli({"open", dir / "none.url"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pindrel-cli: no URL in '" + dir / "none.url" + "'\n");
  r = RunCli({"open", dir / "missing.url"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pindrel-cli: cannot read '" + dir / "missing.url" +
                       "': no shortcut file there\n");
}

TEST(Cli, UnreadableRootIsReported) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  const struct {
    std::string root;
    // Taken from helpers because the wording comes from the system and differs between platforms.
    std::string reason;
  } kCases[] = {
      {dir / "missing", pindrel_testing::MissingReason()},
      {dir / "file", pindrel_testing::NotAFolderReason()},
  };
  for (const auto& c : kCases) {
    const Result r = RunCli({"generate", c.root, dir / "page.htm"});
    EXPECT_EQ(r.exit_code, 1) << c.root;
    EXPECT_EQ(r.err, "pindrel-cli: cannot read '" + c.root + "': " + c.reason + "\n");
    // The root has to be opened before the output is created; the other way round, a mistyped
    // folder would leave an empty page behind.
    EXPECT_FALSE(pindrel_testing::Exists(dir / "page.htm")) << "page created";
  }
}

// A reader that closes the pipe early (`| head`, `| more` and quit) gets no
// message: the program ends as a plain write to that pipe ends it.
TEST(Cli, ReaderThatLeavesEarlyEndsTheProgramQuietly) {
  TempDir dir;
  // With 80 characters of URL per link, the listing exceeds 160,000 bytes. That is more than the
  // 65,536 a Linux pipe holds by default, so the program cannot place all its output in the pipe
  // and end without noticing that the reader has left.
  for (int i = 0; i < 2000; ++i) {
    WriteFile(dir / "fav/" + std::to_string(i) + ".url",
              pindrel_testing::ShortcutText("https://example.org/" + std::string(60, 'x')));
  }
  // The listing and the page both have to end this way when they go to standard output.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"scan", dir / "fav"},
        std::vector<std::string>{"generate", dir / "fav", "-"}}) {
    const Result r = RunCli(args, Stdout::kReaderGone);
    EXPECT_EQ(r.err, "") << args[0];
    // How such an end looks depends on the system, so the helper judges it; the exit status and
    // the signal are printed to explain a failure.
    EXPECT_TRUE(pindrel_testing::EndedByClosedPipe(r))
        << args[0] << ": exit " << r.exit_code << ", signal " << r.signal;
  }
}

}  // namespace
