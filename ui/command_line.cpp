/*
 * Turns the argument list into a CommandLine, judges from the environment and the arguments
 * whether a window system may be reached, and holds the texts for help, version and a missing
 * session. The program parses twice: first with Qt's options still present, which can yield only
 * help, version or a plain run, then strictly once Qt has removed its own. Nothing here prints or
 * exits; that is left to the caller. Parsing goes through getopt's global state, so two parses
 * must not overlap.
 */
#include "command_line.h"

#include <getopt.h>
#include <stdlib.h>

namespace {

constexpr std::string_view kHelp =
    "Usage: pindrel [FOLDER]\n"
    "       pindrel --help | --version\n"
    "\n"
    "Opens the Pindrel window on a folder tree of Internet Shortcuts (*.url\n"
    "files). Scan lists every shortcut in the window; Generate writes one HTML\n"
    "page of links grouped by folder.\n"
    "\n"
    "  FOLDER         Start with FOLDER in the favorites folder box instead of\n"
    "                 ~/Favorites. The output file starts as ~/IEFavorites.htm.\n"
    "  -h, --help     Print this text.\n"
    "  -V, --version  Print the version.\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are understood. The window needs\n"
    "a graphical session; pindrel-cli does the same work without one.\n"
    "It reads no settings and writes only the files you name in it.\n"
    "\n"
    "Exit status: 0 when the window is closed; 1 without a graphical session\n"
    "or when this text cannot be written; 2 for a usage error.\n"
    "\n"
    "Full documentation: man pindrel\n";

// Must stay a string literal: main passes its data() to fputs, which reads up to the terminating
// null.
constexpr std::string_view kNoWindowSystem =
    "pindrel: cannot open the window: no graphical session (neither DISPLAY\n"
    "nor WAYLAND_DISPLAY is set).\n"
    "pindrel-cli lists the favorites or writes the page without one; see\n"
    "'pindrel-cli --help'.\n";

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             bool qt_options_left) {
  // getopt_long reorders what it is given: a copy of it.
  std::vector<std::string> copy = args;
  // These pointers lead into the strings of `copy`, which must stay unchanged while argv is in
  // use.
  std::vector<char*> argv;
  for (std::string& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copy.size());

  // The null flag pointers make getopt_long return the letter, so long and short forms meet in one
  // branch below.
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  CommandLine line;
  optind = 0;  // a fresh scan, however the last one ended
  opterr = 0;  // the errors are told by the caller
  for (;;) {
    const int c = qt_options_left
                      // Qt's options start with one "-" and are long:
                      // "-platform" must not be taken for "-p -l -a ...".
                      ? getopt_long_only(argc, argv.data(), "hV", kOptions, nullptr)
                      : getopt_long(argc, argv.data(), "hV", kOptions, nullptr);
    if (c == -1) break;
    if (c == 'h' || c == 'V') {
      line.action = c == 'h' ? CommandLine::Action::kHelp : CommandLine::Action::kVersion;
      return line;
    }
    if (c == '?' && !qt_options_left) {
      line.action = CommandLine::Action::kUsageError;
      // optopt is the letter of an unknown short option and 0 for an unknown long one, whose word
      // lies just before optind: for {"pindrel", "--bogus"} optind is 2, so argv[1] is quoted.
      line.error = optopt != 0
                       ? "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'"
                       : "unknown option '" + std::string(argv[static_cast<size_t>(optind) - 1]) + "'";
      return line;
    }
  }
  // Operands cannot be judged yet: in "-platform offscreen" the second word is an option's value,
  // not a FOLDER.
  if (qt_options_left) return line;
  const int operands = argc - optind;
  if (operands > 1) {
    line.action = CommandLine::Action::kUsageError;
    line.error = "more than one FOLDER";
  } else if (operands == 1) {
    line.folder = argv[static_cast<size_t>(optind)];
  }
  return line;
}

std::string_view HelpText() { return kHelp; }

std::string_view VersionText() { return "pindrel " PINDREL_VERSION "\n"; }

// An empty variable counts as unset. One with a value is taken at its word; no connection is
// tried.
bool HasWindowSystem(const std::vector<std::string>& args) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
    if (args[i] == "-platform" || args[i] == "--platform") return true;
  }
  return false;
}

std::string_view NoWindowSystemText() { return kNoWindowSystem; }
