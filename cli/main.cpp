// pindrel-cli: the favorites listing, page and bookmarks file from the
// command line. Reads the options, chooses the command and reports what
// any command throws; the commands are in command_*.cpp.

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "console.h"
#include "options.h"

namespace {

using cli::Command;
using cli::Operands;
using console::Stream;

struct CommandRow {
  Command command;
  Operands operands;
  const char* usage_options;  // an option the usage shows before the operands
  const char* help;           // "\n" starts a line of its own
  int (*run)(const cli::Invocation& call);
};

// In the order of the usage and the help.
constexpr CommandRow kCommands[] = {
    {Command::kScan, Operands::kDirs, "",
     "list folders, names and URLs on standard output", cli::RunScan},
    {Command::kGenerate, Operands::kDirsAndFile, "[--style=tree] ",
     "write the HTML page to FILE (\"-\": standard output)", cli::RunGenerate},
    {Command::kExport, Operands::kDirsAndFile, "",
     "write a bookmarks file to FILE (\"-\": standard\n"
     "output); a top-level Links folder is the bar",
     cli::RunExport},
    {Command::kDuplicates, Operands::kDirs, "", "list the shortcuts that share a URL",
     cli::RunDuplicates},
    {Command::kCheck, Operands::kDirs, "",
     "check each web link; a line per shortcut: class,\nstatus, reason, URL, final URL, path",
     cli::RunCheck},
    {Command::kOpen, Operands::kFile, "",
     "open a shortcut's link in the browser; only web\n"
     "links (http, https, ftp, mailto) are opened",
     cli::RunOpen},
};

// The usage lines: each command with its operands, and "[OPTION]..." where
// the options table gives it any.
std::string Usage() {
  std::string usage;
  for (const CommandRow& row : kCommands) {
    usage += usage.empty() ? "Usage: " : "       ";
    usage += "pindrel-cli ";
    if (cli::TakesOptions(row.command)) usage += "[OPTION]... ";
    usage.append(cli::CommandName(row.command)).append(" ").append(row.usage_options);
    usage.append(cli::OperandsText(row.operands)).append("\n");
  }
  return usage;
}

// The whole help: the usage, each command's line from the command table,
// each option's from the options table, and how to end.
std::string Help() {
  std::string help = Usage() +
      "\n"
      "Lists the Internet Shortcuts (*.url files) of favorites folders, merged into\n"
      "one tree, writes them as an HTML page or a bookmarks file for browsers, or\n"
      "checks their links. Links to folders inside a tree are not followed.\n";
  for (const CommandRow& row : kCommands) {
    help += cli::HelpLine(2, std::string(cli::CommandName(row.command)) + " " +
                                 cli::OperandsText(row.operands), row.help);
  }
  return help + cli::OptionsHelp() +
         "Rescue: check DIR --results=R, then export DIR FILE --results=R --dead=archive\n"
         "Exit status: 0 done; 1 an output or input error (each named) or no\n"
         "network; 2 a usage error; 3 dead links found (check --fail-on-dead).\n"
         "Full documentation: " + console::Documentation() + "\n";
}

// Names `problem` and shows the usage on standard error; returns the status
// of a usage error.
int ReportUsageError(std::string_view problem) {
  cli::PrintToStderr("pindrel-cli: " + std::string(problem) + "\n" + Usage() +
                     "Try 'pindrel-cli --help' for more.\n");
  return 2;
}

// Help and version go to standard output: a failure to write them is an error.
int PrintInfo(const std::string& text) {
  std::string reason;
  if (console::Write(Stream::kOut, text, &reason)) return 0;
  cli::PrintToStderr("pindrel-cli: cannot write standard output: " + reason + "\n");
  return 1;
}

// Checks the command line against the tables and runs its command.
int Dispatch(const cli::ParsedArguments& parsed, bool* to_stdout) {
  const std::vector<std::string>& operands = parsed.operands;
  for (const std::string& operand : operands) {
    if (std::string problem = console::ArgumentProblem(operand); !problem.empty()) {
      return ReportUsageError(problem);
    }
  }
  if (operands.empty()) return ReportUsageError("missing command");
  const CommandRow* row = nullptr;
  for (const CommandRow& r : kCommands) {
    if (operands[0] == cli::CommandName(r.command)) row = &r;
  }
  if (row == nullptr) return ReportUsageError("unknown command '" + operands[0] + "'");
  const cli::Invocation call = cli::MakeInvocation(row->command, row->operands, parsed);
  *to_stdout = call.to_stdout;
  return row->run(call);
}

int Run(const std::vector<std::string>& args) {
  const cli::ParsedArguments parsed = cli::ParseArguments(args);
  switch (parsed.outcome) {
    case cli::ParsedArguments::Outcome::kHelp: return PrintInfo(Help());
    case cli::ParsedArguments::Outcome::kVersion:
      return PrintInfo("pindrel-cli " PINDREL_VERSION "\n");
    case cli::ParsedArguments::Outcome::kUsageError: return ReportUsageError(parsed.problem);
    case cli::ParsedArguments::Outcome::kRun: break;
  }
  bool to_stdout = false;
  try {
    return Dispatch(parsed, &to_stdout);
  } catch (const cli::UsageError& e) {
    return ReportUsageError(e.what());
  } catch (const favorites::EInOutError& e) {
    // The reader has gone (`| head`): end as quietly as a plain write would.
    if (to_stdout && e.path().empty() && console::IsClosedPipe(e.code())) {
      console::EndForClosedPipe();
    }
    cli::PrintToStderr(cli::InOutErrorMessage(e));
    return 1;
  } catch (const std::exception& e) {  // out of memory, in practice
    cli::PrintToStderr("pindrel-cli: " + std::string(e.what()) + "\n");
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) { return Run(console::Start(argc, argv)); }
