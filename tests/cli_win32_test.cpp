// End-to-end tests of pindrel-cli.exe: the system's codes and words in its
// messages, names beyond the ANSI code page on the command line, files held
// by other programs, and a reader that leaves early.

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_testing.h"
#include "testing.h"
#include "testing_win32.h"
#include "win32_text.h"

namespace {

using favorites::SystemMessage;
using pindrel_testing::Example;
using pindrel_testing::ReadFile;
using pindrel_testing::RunCli;
using pindrel_testing::Stdout;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;
using Result = pindrel_testing::ProcessResult;

// A path as the program shows it in messages about what it reads.
std::string Shown(const std::string& path) {
  return favorites::Narrow(favorites::WithoutLongPrefix(pindrel_testing::Native(path)));
}

TEST(Cli, OutputErrorsNameTheFileAndTheSystemsReason) {
  TempDir dir;
  WriteFile(dir / "held.htm", "held");
  pindrel_testing::HeldByAnotherProcess held(dir / "held.htm");
  ASSERT_TRUE(held.holding());
  const struct {
    const char* what;
    std::vector<std::string> args;
    Stdout mode;
    std::string err;
  } kCases[] = {
      {"no standard output", {"scan", Example()}, Stdout::kClosed,
       "pindrel-cli: cannot write standard output: " +
           SystemMessage(ERROR_INVALID_HANDLE) + "\n"},
      {"missing folder", {"generate", Example(), dir / "no/page.htm"},
       Stdout::kCapture,
       "pindrel-cli: cannot create '" + dir / "no/page.htm" + "': " +
           SystemMessage(ERROR_PATH_NOT_FOUND) + "\n"},
      {"folder as output", {"export", Example(), dir.path()}, Stdout::kCapture,
       "pindrel-cli: cannot create '" + dir.path() + "': " +
           SystemMessage(ERROR_ACCESS_DENIED) + "\n"},
      {"held by another program", {"generate", Example(), dir / "held.htm"},
       Stdout::kCapture,
       "pindrel-cli: cannot create '" + dir / "held.htm" + "': " +
           SystemMessage(ERROR_SHARING_VIOLATION) + "\n"},
      {"a name Windows refuses", {"generate", Example(), dir / "a<b.htm"},
       Stdout::kCapture,
       "pindrel-cli: cannot create '" + dir / "a<b.htm" + "': " +
           SystemMessage(ERROR_INVALID_NAME) + "\n"},
  };
  for (const auto& c : kCases) {
    const Result r = RunCli(c.args, c.mode);
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
  EXPECT_EQ(ReadFile(dir / "held.htm"), "held");
}

// A folder and a shortcut that another program holds without sharing are
// each named; the rest of the output is whole, and the status tells.
TEST(Cli, UnreadableInputIsNamedAndTheRestIsListed) {
  TempDir dir;
  const std::string fav = dir / "fav";
  WriteFile(fav + "/A/a.url", "[InternetShortcut]\r\nURL=a\r\n");
  WriteFile(fav + "/Closed/c.url", "[InternetShortcut]\r\nURL=c\r\n");
  WriteFile(fav + "/locked.url", "[InternetShortcut]\r\nURL=l\r\n");
  pindrel_testing::HeldByAnotherProcess closed(fav + "/Closed", true);
  pindrel_testing::HeldByAnotherProcess locked(fav + "/locked.url", true);
  ASSERT_TRUE(closed.holding() && locked.holding());
  const std::string why = SystemMessage(ERROR_SHARING_VIOLATION);
  const std::string want_err =
      "pindrel-cli: cannot read '" + Shown(fav) + "\\Closed': " + why + "\n"
      "pindrel-cli: cannot read '" + Shown(fav) + "\\locked.url': " + why + "\n";
  const Result scan = RunCli({"scan", fav});
  EXPECT_EQ(scan.exit_code, 1);
  EXPECT_EQ(scan.err, want_err);
  EXPECT_EQ(scan.out, "   *A\n     a\n     =  a\n locked\n =  N/A\n");
  const Result generate = RunCli({"generate", fav, dir / "p.htm"});
  EXPECT_EQ(generate.exit_code, 1);
  EXPECT_EQ(generate.err, want_err);
  EXPECT_NE(ReadFile(dir / "p.htm").find("</body></html>\r\n"), std::string::npos);
}

// The command line is read as UTF-16, so names that the ANSI code page
// cannot hold reach the program whole, and come out in UTF-8.
TEST(Cli, NamesBeyondTheAnsiCodePageComeThroughTheCommandLine) {
  TempDir dir;
  const std::string fav = dir / "Fav \xCE\xA9 \xF0\x9F\x98\x80";  // Ω and an emoji
  WriteFile(fav + "/\xD0\x9C\xD0\xB8\xD1\x80/\xCE\xB1.url",      // Мир/α.url
            "[InternetShortcut]\r\nURL=https://x.example/\r\n");
  const Result scan = RunCli({"scan", fav});
  EXPECT_EQ(scan.exit_code, 0) << scan.err;
  EXPECT_EQ(scan.out,
            "   *\xD0\x9C\xD0\xB8\xD1\x80\n     \xCE\xB1\n     =  https://x.example/\n");
  const std::string page = fav + "/p\xC3\xA1gina.htm";
  const Result generate = RunCli({"generate", fav, page});
  EXPECT_EQ(generate.exit_code, 0) << generate.err;
  EXPECT_NE(ReadFile(page).find("<strong>\xD0\x9C\xD0\xB8\xD1\x80</strong>"),
            std::string::npos);
}

// Windows has no manual pages: the help points to the README that the
// installer and the zip put beside the program. "/?", the system's own
// help switch, is the help.
TEST(Cli, HelpPointsToTheReadmeBesideTheProgram) {
  const Result help = RunCli({"--help"});
  EXPECT_EQ(help.exit_code, 0) << help.err;
  std::string folder = Shown(pindrel_testing::FromBuildMachine(PINDREL_CLI));
  folder.erase(folder.find_last_of("\\/") + 1);
  const std::string kLast = "\nFull documentation: " + folder + "README.txt\n";
  ASSERT_GE(help.out.size(), kLast.size());
  EXPECT_EQ(help.out.substr(help.out.size() - kLast.size()), kLast);
  EXPECT_EQ(help.out.find("man pindrel-cli"), std::string::npos);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/?"}, std::vector<std::string>{"scan", "/?"}}) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.exit_code, 0) << args.size();
    EXPECT_EQ(r.out, help.out) << args.size();
    EXPECT_EQ(r.err, "") << args.size();
  }
}

// A folder written as "C:\My Favorites\" comes with a quote at its end by
// the system's argument rule, and with a further argument, both as one: the
// message says so and how to write it, instead of a name that Windows finds
// invalid or a wrong count.
TEST(Cli, AQuotedFolderEndingInABackslashIsExplained) {
  // The rule itself, as every program's command line is split.
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(L"pindrel-cli scan \"C:\\My Favorites\\\" page.htm", &argc);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(argc, 3);
  EXPECT_EQ(std::wstring(argv[2]), L"C:\\My Favorites\" page.htm");
  LocalFree(argv);

  TempDir dir;
  const std::string fav = Shown(dir / "My Favorites");
  WriteFile(fav + "/a.url", "[InternetShortcut]\r\nURL=https://a.example/\r\n");
  const std::string advice = "Write \"" + fav + "\" or \"" + fav + "\\\\\" instead.";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"scan", fav + "\""},
        std::vector<std::string>{"generate", fav + "\" page.htm"},
        std::vector<std::string>{"export", fav + "\" out.html"}}) {
    const Result r = RunCli(args);
    EXPECT_EQ(r.exit_code, 2) << args[1];
    EXPECT_EQ(r.err.rfind("pindrel-cli: '" + args[1] + "' holds a quote", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(advice), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Written either way, it works.
  for (const std::string& folder : {fav, fav + "\\"}) {
    const Result r = RunCli({"scan", folder});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, " a\n =  https://a.example/\n");
  }
}

}  // namespace
