// End-to-end tests of pindrel-cli: real processes, real files. What holds
// on every system; cli_posix_test.cpp and cli_win32_test.cpp hold the rest.

#include <gtest/gtest.h>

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
using pindrel_testing::Stdout;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;
using Result = pindrel_testing::ProcessResult;

TEST(Cli, ScanPrintsTheListingOfTheExampleTree) {
  const Result r = RunCli({"scan", Example()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kExampleListing);
  EXPECT_EQ(r.err, "");
}

TEST(Cli, GenerateWritesThePageToAFileOrStandardOutput) {
  TempDir dir;
  const std::string page = dir / "page.htm";
  Result r = RunCli({"generate", Example(), page});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(ReadFile(page), kExamplePage);

  r = RunCli({"generate", Example(), "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kExamplePage);
}

TEST(Cli, ArgumentsFollowTheUsualConventions) {
  TempDir dir;
  WriteFile(dir / "--help/a.url", "[InternetShortcut]\nURL=u\n");
  const struct {
    const char* what;
    std::vector<std::string> args;
    int exit_code;
    const char* out_starts;  // nullptr: no standard output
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
      {"too many", {"scan", "a", "b"}, 2, nullptr, "wrong number of arguments"},
      {"too few for export", {"export", "a"}, 2, nullptr, "wrong number"},
      {"unknown command", {"list", "a"}, 2, nullptr, "unknown command 'list'"},
      // An empty name, from a script's unset variable, is neither the root
      // folder nor standard output.
      {"empty folder", {"scan", ""}, 2, nullptr, "no favorites directory given"},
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
      {"a value where none is taken", {"--help=x"}, 2, nullptr,
       "option '--help' takes no value"},
      {"a value for --utf8", {"scan", "a", "--utf8=1"}, 2, nullptr,
       "option '--utf8' takes no value"},
      {"a shortened option with a value", {"--vers=2", "scan", "a"}, 2, nullptr,
       "option '--version' takes no value"},
      {"--utf8 beside generate", {"generate", dir / "--help", dir / "p.htm", "--utf8"}, 2,
       nullptr, "option '--utf8' is for scan only"},
      {"--utf8 beside export", {"--utf8", "export", dir / "--help", dir / "b.html"}, 2,
       nullptr, "option '--utf8' is for scan only"},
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

TEST(Cli, HelpIsShort) {
  Result r = RunCli({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  size_t lines = 0;
  for (const char c : r.out) lines += c == '\n';
  EXPECT_LT(lines, 25u);
  for (const char* want : {"scan DIR", "generate DIR FILE", "export DIR FILE",
                           "--utf8", "--codepage", "Exit status", "\nFull documentation: "}) {
    EXPECT_NE(r.out.find(want), std::string::npos) << want;
  }
}

TEST(Cli, UnreadableRootIsReported) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  const struct {
    std::string root;
    std::string reason;
  } kCases[] = {
      {dir / "missing", pindrel_testing::MissingReason()},
      {dir / "file", pindrel_testing::NotAFolderReason()},
  };
  for (const auto& c : kCases) {
    const Result r = RunCli({"generate", c.root, dir / "page.htm"});
    EXPECT_EQ(r.exit_code, 1) << c.root;
    EXPECT_EQ(r.err, "pindrel-cli: cannot read '" + c.root + "': " + c.reason + "\n");
    EXPECT_FALSE(pindrel_testing::Exists(dir / "page.htm")) << "page created";
  }
}

// A reader that closes the pipe early (`| head`, `| more` and quit) gets no
// message: the program ends as a plain write to that pipe ends it.
TEST(Cli, ReaderThatLeavesEarlyEndsTheProgramQuietly) {
  TempDir dir;
  for (int i = 0; i < 2000; ++i) {
    WriteFile(dir / "fav/" + std::to_string(i) + ".url",
              pindrel_testing::ShortcutText("https://example.org/" + std::string(60, 'x')));
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"scan", dir / "fav"},
        std::vector<std::string>{"generate", dir / "fav", "-"}}) {
    const Result r = RunCli(args, Stdout::kReaderGone);
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_TRUE(pindrel_testing::EndedByClosedPipe(r))
        << args[0] << ": exit " << r.exit_code << ", signal " << r.signal;
  }
}

}  // namespace
