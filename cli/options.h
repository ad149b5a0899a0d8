// The options of pindrel-cli in one table, from which come the parsing of
// the command line, the options' lines of the help text and the usage
// errors of an option given to a command that does not use it.
#ifndef PINDREL_CLI_OPTIONS_H_
#define PINDREL_CLI_OPTIONS_H_

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dead_links.h"
#include "link_class.h"
#include "link_walk.h"

namespace cli {

// The commands, in the order the usage and the help list them.
enum class Command { kScan, kGenerate, kExport, kDuplicates, kCheck, kOpen };
inline constexpr int kCommandCount = 6;

// The word that names `command` on the command line, as "scan".
std::string_view CommandName(Command command);

// A set of commands, one bit each.
class CommandSet {
 public:
  constexpr CommandSet() = default;
  constexpr CommandSet(std::initializer_list<Command> commands) {
    for (const Command c : commands) bits_ |= Bit(c);
  }
  static constexpr CommandSet All() {
    return {Command::kScan, Command::kGenerate, Command::kExport,
            Command::kDuplicates, Command::kCheck, Command::kOpen};
  }
  constexpr bool Has(Command command) const { return (bits_ & Bit(command)) != 0; }
  constexpr int Size() const {
    int n = 0;
    for (unsigned rest = bits_; rest != 0; rest &= rest - 1) ++n;
    return n;
  }

 private:
  static constexpr unsigned Bit(Command c) { return 1U << static_cast<unsigned>(c); }
  unsigned bits_ = 0;
};

enum class PageStyle { kClassic, kTree };

// Every option's value after parsing; a field keeps its default where the
// option was not given.
struct Options {
  bool utf8 = false;
  std::optional<PageStyle> style;
  int codepage = 0;                         // 0: the default
  std::optional<favorites::Dedupe> dedupe;  // unset: by the number of DIRs
  bool loose = false;
  bool all_link_files = false;
  bool toolbar = true;
  std::string results_file;  // "" for none
  int max_age_days = 7;
  int jobs = 16;
  int per_host = 2;
  int timeout_seconds = 20;
  bool summary = false;
  bool fail_on_dead = false;  // exit 3 when dead links were found
  std::string ca_file;  // "" for the system's certificates
  favorites::DeadMode dead = favorites::DeadMode::kKeep;
  favorites::MovedMode moved = favorites::MovedMode::kKeep;
  favorites::LinkClassSet dead_classes = favorites::DefaultDeadClasses();
};

// What the command line asks for once its options are read.
struct ParsedArguments {
  enum class Outcome { kRun, kHelp, kVersion, kUsageError };
  Outcome outcome = Outcome::kRun;
  std::string problem;  // with kUsageError: what is wrong, in words
  Options options;
  std::vector<std::string> operands;  // the command first
  std::vector<std::string> given;     // the long names of the options given, in order
};

// Reads `args` (without the program's name) as getopt_long reads them with
// permutation, on every system alike: options may stand anywhere among the
// operands, "--" ends them (unless it is an option's value), a long option
// may be shortened to any unique beginning and takes its value after "=" or
// as the next argument, short options may be grouped ("-hV"), and "-" is an
// operand. With POSIXLY_CORRECT in the environment the first operand ends
// the options. Stops at --help, --version or the first problem; a value is
// checked (range, mode, code page) as its option is read.
ParsedArguments ParseArguments(const std::vector<std::string>& args);

// The usage error of the options that `parsed` holds for `command`: the
// first option given that `command` does not use, as "option '--utf8' is
// for scan and duplicates only, not for 'generate'", or --dead without
// --results; "" when there is none.
std::string OptionProblem(const ParsedArguments& parsed, Command command);

// True when `command` takes any option besides --help and --version.
bool TakesOptions(Command command);

// The options' lines of the help text, each ending in "\n".
std::string OptionsHelp();

// `label`, indented by `indent` spaces and padded to the help's column of
// text, followed by `text`, whose "\n" start lines indented to that column.
// Ends in "\n".
std::string HelpLine(int indent, const std::string& label, std::string_view text);

}  // namespace cli

#endif  // PINDREL_CLI_OPTIONS_H_
