// End-to-end tests of pindrel-cli: real processes, real files.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing.h"

namespace {

using pindrel_testing::ReadFile;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;

using pindrel_testing::ProcessOptions;
using pindrel_testing::Stdout;
using Result = pindrel_testing::ProcessResult;

// What else the child gets: the file that kAppendToFile appends to, a limit
// on the size of files it writes (0: none), and the program to run.
struct Child {
  std::string append_to;
  rlim_t file_size_limit = 0;
  std::string program = PINDREL_CLI;
};

Result RunCli(const std::vector<std::string>& args,
              Stdout mode = Stdout::kCapture, const Child& child = {}) {
  std::vector<std::string> argv = {child.program};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOptions options;
  options.out = mode;
  options.file = child.append_to;
  options.file_size_limit = child.file_size_limit;
  return pindrel_testing::RunProcess(argv, options);
}

std::string Example() { return PINDREL_EXAMPLES; }

constexpr const char* kExampleListing =
    "       *Tools\n"
    "         Paint\n"
    "         =  https://www.getpaint.net/\n"
    "   *Links\n"
    "     Mail\n"
    "     =  https://mail.google.com/mail/\n"
    " Start\n"
    " =  https://www.wikipedia.org/\n";

constexpr const char* kExamplePage =
    "<html><head><title>My Favorites</title>\r\n"
    "</head>\r\n"
    "<p><font size=5><strong>Tools</strong></font></p>\r\n"
    "<p><a href=\"https://www.getpaint.net/\">Paint</a></p>\r\n"
    "<p><font size=5><strong>Links</strong></font></p>\r\n"
    "<p><a href=\"https://mail.google.com/mail/\">Mail</a></p>\r\n"
    "<p><font size=5><strong>Miscellaneous</strong></font></p>\r\n"
    "<p><a href=\"https://www.wikipedia.org/\">Start</a></p>\r\n"
    "</body></html>\r\n";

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

TEST(Cli, NamesAndUrlsPassAsBytes) {
  TempDir dir;
  const std::string name = "50% <\"caf\xC3\xA9\" \xFF&>";
  WriteFile(dir / ("fav/" + name + ".url"),
            "[InternetShortcut]\nURL=http://x/?a=%s&b=\xE9\n");
  Result r = RunCli({"scan", dir / "fav"});
  EXPECT_EQ(r.out, " " + name + "\n =  http://x/?a=%s&b=\xE9\n");
  r = RunCli({"generate", dir / "fav", "-"});
  EXPECT_NE(r.out.find("<p><a href=\"http://x/?a=%s&amp;b=\xE9\">50% "
                       "&lt;&quot;caf\xC3\xA9&quot; \xFF&amp;&gt;</a></p>\r\n"),
            std::string::npos)
      << r.out;
}

TEST(Cli, UsageErrorsExitTwo) {
  const std::vector<std::vector<std::string>> kCases = {
      {}, {"scan"}, {"scan", "a", "b"}, {"generate", "a"}, {"list", "a"},
      {"--bogus"}};
  for (const auto& args : kCases) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.exit_code, 2) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Usage: pindrel-cli"), std::string::npos);
  }
}

TEST(Cli, HelpAndVersion) {
  Result r = RunCli({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("generate DIR FILE"), std::string::npos);
  EXPECT_NE(r.out.find("Exit status"), std::string::npos);
  r = RunCli({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind("pindrel-cli ", 0), 0u);
  // Even these must not claim success when they could not be written.
  for (const char* option : {"--help", "--version"}) {
    r = RunCli({option}, Stdout::kDevFull);
    EXPECT_EQ(r.exit_code, 1) << option;
    EXPECT_EQ(r.err, "pindrel-cli: Disk full.\n") << option;
  }
}

TEST(Cli, OutputErrorsExitOneWithTheMessage) {
  TempDir dir;
  const struct {
    const char* what;
    std::vector<std::string> args;
    Stdout mode;
    const char* err;
  } kCases[] = {
      {"full disk", {"scan", Example()}, Stdout::kDevFull,
       "pindrel-cli: Disk full.\n"},
      {"full disk, page", {"generate", Example(), "-"}, Stdout::kDevFull,
       "pindrel-cli: Disk full.\n"},
      {"no standard output", {"scan", Example()}, Stdout::kClosed,
       "pindrel-cli: I/O error 105.\n"},
      {"no standard output, page", {"generate", Example(), "-"},
       Stdout::kClosed, "pindrel-cli: I/O error 105.\n"},
      {"missing folder", {"generate", Example(), dir / "no/page.htm"},
       Stdout::kCapture, "pindrel-cli: Invalid filename.\n"},
      {"folder as output", {"generate", Example(), dir.path()},
       Stdout::kCapture, "pindrel-cli: File access denied.\n"},
  };
  for (const auto& c : kCases) {
    const Result r = RunCli(c.args, c.mode);
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// A write that stops partway (here at the file size limit, EFBIG) takes back
// its partial block in a page of our own making, but never touches what
// standard output already held.
TEST(Cli, PartialWritesKeepWholeBlocksAndOthersData) {
  TempDir dir;
  for (int i = 0; i < 300; ++i) {
    WriteFile(dir / "fav/" + std::to_string(i) + ".url",
              "[InternetShortcut]\nURL=https://example.org/" + std::string(100, 'x') + "\n");
  }
  const std::string page = dir / "page.htm";
  Result r = RunCli({"generate", dir / "fav", page}, Stdout::kCapture,
                    Child{"", 10000});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pindrel-cli: I/O error 223.\n");
  const std::string written = ReadFile(page);
  EXPECT_EQ(written.size() % 128, 0u);
  EXPECT_EQ(written.rfind("<html><head><title>My Favorites</title>\r\n", 0), 0u);

  const std::string kept(40000, 'k');
  const std::string log = dir / "log";
  WriteFile(log, kept);
  r = RunCli({"scan", dir / "fav"}, Stdout::kAppendToFile, Child{log, 50000});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pindrel-cli: I/O error 223.\n");
  EXPECT_EQ(ReadFile(log).substr(0, kept.size()), kept);
}

TEST(Cli, UnreadableRootIsReported) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  for (const std::string& root : {dir / "missing", dir / "file"}) {
    const Result r = RunCli({"generate", root, dir / "page.htm"});
    EXPECT_EQ(r.exit_code, 1) << root;
    EXPECT_EQ(r.err.rfind("pindrel-cli: cannot read folder '" + root + "': ", 0), 0u)
        << r.err;
    EXPECT_NE(access((dir / "page.htm").c_str(), F_OK), 0) << "page created";
  }
  // A folder the user may not read, as a user whom permissions bind. The
  // program goes along, as the build folder may be closed to that user.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  pindrel_testing::MakeDirs(dir / "closed");
  ASSERT_EQ(chmod((dir / "closed").c_str(), 0), 0);
  const std::string program = dir / "pindrel-cli";
  pindrel_testing::WriteFile(program, ReadFile(PINDREL_CLI));
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  const int status = pindrel_testing::RunUnprivileged([&] {
    const Result r = RunCli({"scan", dir / "closed"}, Stdout::kCapture,
                            Child{"", 0, program});
    const bool told = r.err == "pindrel-cli: cannot read folder '" + dir / "closed" +
                                   "': Permission denied\n";
    return told && r.out.empty() ? r.exit_code : 100;
  });
  ASSERT_NE(status, pindrel_testing::kCouldNotDropPrivileges);
  EXPECT_EQ(status, 1);
}

TEST(Cli, ReaderThatLeavesEarlyEndsTheProgramQuietly) {
  TempDir dir;
  for (int i = 0; i < 2000; ++i) {
    WriteFile(dir / "fav/" + std::to_string(i) + ".url",
              "[InternetShortcut]\nURL=https://example.org/" + std::string(60, 'x') + "\n");
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"scan", dir / "fav"},
        std::vector<std::string>{"generate", dir / "fav", "-"}}) {
    const Result r = RunCli(args, Stdout::kReaderGone);
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_EQ(r.signal, SIGPIPE) << args[0];
  }
}

}  // namespace
