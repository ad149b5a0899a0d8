// pindrel's command line: how it is read, and the program run as a process.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "testing.h"

namespace {

using pindrel_testing::ProcessOptions;
using pindrel_testing::ProcessResult;
using pindrel_testing::RunProcess;
using Action = CommandLine::Action;
using Args = std::vector<std::string>;

// Strict parsing, as after Qt has taken its options. The rows cover help before and after an
// operand, "--" turning what follows into operands, and an empty FOLDER, which counts as given:
// the optional then holds an empty string.
TEST(ParseCommandLine, ReadsTheGnuWay) {
  const struct {
    Args args;
    Action action;
    const char* folder;  // nullptr: none
    const char* error;
  } kCases[] = {
      {{"pindrel"}, Action::kRun, nullptr, ""},
      {{"pindrel", "/srv/fav"}, Action::kRun, "/srv/fav", ""},
      {{"pindrel", ""}, Action::kRun, "", ""},
      {{"pindrel", "--help"}, Action::kHelp, nullptr, ""},
      {{"pindrel", "-h"}, Action::kHelp, nullptr, ""},
      {{"pindrel", "/srv/fav", "--help"}, Action::kHelp, nullptr, ""},
      {{"pindrel", "--version"}, Action::kVersion, nullptr, ""},
      {{"pindrel", "-V"}, Action::kVersion, nullptr, ""},
      {{"pindrel", "--vers"}, Action::kVersion, nullptr, ""},  // a unique prefix
      {{"pindrel", "--", "--help"}, Action::kRun, "--help", ""},
      {{"pindrel", "--", "-x"}, Action::kRun, "-x", ""},
      {{"pindrel", "--bogus"}, Action::kUsageError, nullptr, "unknown option '--bogus'"},
      {{"pindrel", "/srv/fav", "-x"}, Action::kUsageError, nullptr, "unknown option '-x'"},
      {{"pindrel", "a", "b"}, Action::kUsageError, nullptr, "more than one FOLDER"},
  };
  for (const auto& c : kCases) {
    const std::string where = ::testing::PrintToString(c.args);
    const CommandLine line = ParseCommandLine(c.args, false);
    EXPECT_EQ(line.action, c.action) << where;
    EXPECT_EQ(line.folder.has_value(), c.folder != nullptr) << where;
    // EXPECT macros do not stop the test, so the optional is checked again before it is read; a
    // missing folder has been reported just above.
    if (c.folder != nullptr && line.folder) {
      EXPECT_EQ(*line.folder, c.folder) << where;
    }
    EXPECT_EQ(line.error, c.error) << where;
  }
}

// Lenient parsing: two operands or an unknown option give kRun with no error, yet help and version
// are still found behind them. In "-reverse -V" the first word is passed over and the second gives
// kVersion.
TEST(ParseCommandLine, BeforeQtHasTakenItsOptionsFindsOnlyHelpAndVersion) {
  const struct {
    Args args;
    Action action;
  } kCases[] = {
      // Qt's options are not pindrel's, and not clusters of short ones
      // ("-platformtheme" holds an "h").
      {{"pindrel", "-platform", "offscreen", "/srv/fav"}, Action::kRun},
      {{"pindrel", "-platformtheme", "gtk3", "-stylesheet", "a.qss"}, Action::kRun},
      {{"pindrel", "a", "b"}, Action::kRun},  // told once Qt is done
      {{"pindrel", "-style", "fusion", "--help"}, Action::kHelp},
      {{"pindrel", "-reverse", "-V"}, Action::kVersion},
      {{"pindrel", "--", "--help"}, Action::kRun},
  };
  for (const auto& c : kCases) {
    const CommandLine line = ParseCommandLine(c.args, true);
    EXPECT_EQ(line.action, c.action) << ::testing::PrintToString(c.args);
    EXPECT_FALSE(line.folder.has_value());
    EXPECT_EQ(line.error, "");
  }
}

// The environment of a session without any window system: glibc's putenv
// removes a variable given without "=".
ProcessOptions NoWindowSystem() {
  ProcessOptions options;
  options.env = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  return options;
}

// Runs the built program. Its main looks for help and version before it checks for a window system
// or builds QApplication, so even "-platform offscreen -h" is answered without Qt being started.
TEST(Pindrel, HelpAndVersionPrintAndExitWithoutAWindowSystem) {
  const std::string version = "pindrel " PINDREL_VERSION "\n";
  const struct {
    Args args;
    bool help;
  } kCases[] = {
      {{"--help"}, true},           {{"-h"}, true},
      {{"/srv/fav", "--help"}, true}, {{"-platform", "offscreen", "-h"}, true},
      {{"--version"}, false},       {{"-V"}, false},
  };
  for (const auto& c : kCases) {
    Args argv = {PINDREL_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult r = RunProcess(argv, NoWindowSystem());
    const std::string where = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.exit_code, 0) << where << r.err;
    EXPECT_EQ(r.err, "") << where;
    if (c.help) {
      // rfind with position 0 can match only at the start, so a result of 0 means the output
      // begins with the usage line.
      EXPECT_EQ(r.out.rfind("Usage: pindrel [FOLDER]\n", 0), 0u) << where << r.out;
      EXPECT_NE(r.out.find("man pindrel"), std::string::npos) << where;
      EXPECT_NE(r.out.find("pindrel-cli"), std::string::npos) << where;
    } else {
      EXPECT_EQ(r.out, version) << where;
    }
  }
}

// A write refused by a full device makes Print report the error and return 1; one that fails with
// EPIPE makes it return 0 in silence. Print gets to see EPIPE only because main ignores SIGPIPE,
// which would otherwise end the process.
TEST(Pindrel, HelpThatCannotBeWrittenIsAnError) {
  ProcessOptions options = NoWindowSystem();
  options.out = pindrel_testing::Stdout::kDevFull;
  const ProcessResult full = RunProcess({PINDREL_BIN, "--help"}, options);
  EXPECT_EQ(full.exit_code, 1);
  // The wording is strerror's in the C locale, still in force because help is printed before Qt
  // starts.
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
  // A reader that has gone is nothing to tell.
  options.out = pindrel_testing::Stdout::kReaderGone;
  const ProcessResult gone = RunProcess({PINDREL_BIN, "--version"}, options);
  EXPECT_EQ(gone.exit_code, 0);
  EXPECT_EQ(gone.err, "");
}

// Each row parses as a plain run, so main goes on to HasWindowSystem, gets false and returns 1. In
// the last row "--" makes "--help" an operand, not a request for help.
TEST(Pindrel, WithoutAWindowSystemSaysSoAndPointsToTheCommandLineProgram) {
  for (const Args& args : {Args{}, Args{"/srv/fav"}, Args{"--", "--help"}}) {
    Args argv = {PINDREL_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = RunProcess(argv, NoWindowSystem());
    EXPECT_EQ(r.exit_code, 1) << r.err;  // not Qt's abort
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("graphical session"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("pindrel-cli"), std::string::npos) << r.err;
  }
}

// Usage errors come from the second parse, after QApplication has been built, so these runs need a
// platform that works without a display. For "-platform offscreen -x" Qt removes the first two
// words and the strict parse is left with "-x".
TEST(Pindrel, UsageErrorsNameTheirCauseAndExitWithTwo) {
  pindrel_testing::TempDir home;
  const struct {
    Args args;
    const char* named;
  } kCases[] = {
      {{"--bogus"}, "'--bogus'"},
      {{"-platform", "offscreen", "-x"}, "'-x'"},
      {{"a", "b"}, "more than one FOLDER"},
  };
  for (const auto& c : kCases) {
    Args argv = {PINDREL_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessOptions options;
    // Home, settings and runtime folders all point into the temporary folder, so the runs do not
    // depend on the user's own.
    options.env = {"QT_QPA_PLATFORM=offscreen", "HOME=" + home.path(),
                   "XDG_CONFIG_HOME=" + home.path(), "XDG_RUNTIME_DIR=" + home.path()};
    const ProcessResult r = RunProcess(argv, options);
    const std::string where = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.exit_code, 2) << where << r.err;
    EXPECT_EQ(r.out, "") << where;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << where << r.err;
    EXPECT_NE(r.err.find("pindrel --help"), std::string::npos) << where << r.err;
  }
}

}  // namespace
