// What pindrel's command line asks for.
#ifndef PINDREL_UI_COMMAND_LINE_H_
#define PINDREL_UI_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  std::optional<std::string> folder;  // kRun: FOLDER, when given
  std::string error;                  // kUsageError: what is wrong
};

// Reads `args` (the program's name first) the GNU way, with getopt_long:
// -h/--help and -V/--version anywhere before "--", which ends the options,
// and at most one FOLDER. Qt's own options (-platform, -style, ...) are to be
// taken out first, by the QApplication; until then, `qt_options_left` makes
// options that are not pindrel's pass unremarked and leaves FOLDER unread,
// so that only help and version are told.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             bool qt_options_left);

// The answers to --help and --version, ending in a newline.
std::string_view HelpText();
std::string_view VersionText();

// False when no window system can be reached for certain: none of DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM is set, and no -platform option names
// one.
bool HasWindowSystem(const std::vector<std::string>& args);

// What pindrel says on standard error without a window system.
std::string_view NoWindowSystemText();

#endif  // PINDREL_UI_COMMAND_LINE_H_
