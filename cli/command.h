// What the commands of pindrel-cli share: the parsed command line, messages
// on standard error, and the set-up of a walk over the DIRs (their checks,
// the progress line, the report of what cannot be read). Each command is a
// file of its own (command_scan.cpp, ...); main.cpp chooses one.
#ifndef PINDREL_CLI_COMMAND_H_
#define PINDREL_CLI_COMMAND_H_

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bookmarks.h"
#include "code_page.h"
#include "dead_links.h"
#include "disk.h"
#include "in_out_error.h"
#include "link_walk.h"
#include "options.h"
#include "scan_dir.h"
#include "text_file.h"

namespace cli {

// One run of a command, its operands checked for number.
struct Invocation {
  Options options;
  // The DIRs; for open, its FILE.
  std::vector<std::string> inputs;
  std::string output_file;  // the output FILE; "" for standard output
  bool to_stdout = true;    // the output goes to standard output
};

// A usage error: main.cpp shows `what()` with the usage and ends with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes `text` to standard error; a failure to do so is not reported.
void PrintToStderr(std::string_view text);

// `text` in single quotes, as messages quote paths and names.
std::string Quoted(const std::string& text);

// "1 link", "2 links".
std::string Count(unsigned long n, const std::string& thing);

// The exit status of `check --fail-on-dead` that found dead links.
inline constexpr int kExitDeadLinks = 3;

// What a command takes after its name.
enum class Operands { kDirs, kDirsAndFile, kFile };

// The operands as the usage and the help name them: "DIR...", "DIR... FILE", "FILE".
const char* OperandsText(Operands operands);

// The invocation of `command`, which takes `operands`, by the command line
// `parsed` (whose operands begin with the command's name). Throws
// UsageError for the wrong number of operands, for an option that
// OptionProblem refuses, and for an empty DIR or FILE: an unset variable in
// a script, most likely, and never meant as the root folder or standard
// output ("-").
Invocation MakeInvocation(Command command, Operands operands, const ParsedArguments& parsed);

// The message for `error`, as "pindrel-cli: cannot write 'page.htm': No
// space left on device\n".
std::string InOutErrorMessage(const favorites::EInOutError& error);

class Progress;             // command.cpp
class ReadProblemReporter;  // command.cpp
class CountingDisk;         // command.cpp

// How a command's output shares the terminal with the progress line.
enum class OutputTiming {
  kStreamed,  // written during the walk: no line when it goes to the terminal
  kAtEnd,     // written after the line has gone for good
};

// The set-up of every command that walks the DIRs: checks them, then walks
// them merged with the invocation's link options over the system's disk,
// counting folders and shortcuts for the progress line and naming on
// standard error each folder or shortcut that cannot be read. Owns the
// disks, the walks and the progress line; used by one thread.
class FolderWalk {
 public:
  // Throws EInOutError for a DIR that is missing or cannot be read, and
  // UsageError for a DIR given twice or lying inside another (the walk,
  // which enters no folder twice, would lose it).
  FolderWalk(const Invocation& call, OutputTiming timing);
  ~FolderWalk();
  FolderWalk(const FolderWalk&) = delete;
  FolderWalk& operator=(const FolderWalk&) = delete;

  const std::vector<std::string>& dirs() const { return dirs_; }
  const favorites::LinkOptions& links() const { return links_; }
  // The progress line on a terminal's standard error, which draws nothing
  // elsewhere: ShowProgress draws `line` (at most ten times a second),
  // EraseProgress takes it away until the next drawing, RedrawProgress draws
  // an erased line again at once, and StopProgress takes it away for good.
  // The line is erased before any other message, and on Ctrl+C.
  void ShowProgress(const std::string& line);
  void EraseProgress();
  void RedrawProgress();
  void StopProgress();
  // Told of shortcuts that the export leaves out, to name them.
  favorites::SkippedShortcuts& skipped();
  // The counting, reporting disk under walk().
  favorites::Disk& disk();
  // The merged walk that reports and counts.
  favorites::LinkWalk& walk() { return *walk_; }
  // A second merged walk, with the same options, that neither reports nor
  // counts: for a command that walks the trees twice. Made on the first call.
  favorites::LinkWalk& QuietWalk();
  // The code page of --codepage, or the default one. Loaded on the first call.
  const favorites::AnsiCodePage& CodePage();
  // 1 when something could not be read, else 0.
  int ExitStatus() const;

 private:
  std::vector<std::string> dirs_;
  int codepage_;
  favorites::LinkOptions links_;
  std::unique_ptr<Progress> progress_;
  std::unique_ptr<ReadProblemReporter> problems_;
  std::unique_ptr<favorites::Disk> system_disk_;
  std::unique_ptr<CountingDisk> counting_disk_;
  std::unique_ptr<favorites::LinkWalk> walk_;
  std::unique_ptr<favorites::Disk> quiet_disk_;
  std::unique_ptr<favorites::LinkWalk> quiet_walk_;
  std::optional<favorites::AnsiCodePage> chosen_code_page_;
  const favorites::AnsiCodePage* code_page_ = nullptr;
};

// The listing on standard output, LF line ends, in 64 KiB blocks (line by
// line to a terminal); names and URLs as bytes, or converted to UTF-8 from
// `convert` where that is given (not owned; it must outlive the listing).
// Throws EInOutError for a write that fails.
class StdoutListing : public favorites::ListingSink {
 public:
  explicit StdoutListing(const favorites::AnsiCodePage* convert);
  void AppendLine(std::string_view line) override;
  void Close();

 private:
  favorites::TextFile out_;
  const favorites::AnsiCodePage* convert_;
};

// The dead-link decision that generate and export take from --results and
// --dead; nullptr with --dead=keep, which reads no file. Throws UsageError
// when the output would go over the results file, EInOutError when the
// results file is missing or cannot be read, ResultsFileError when it is
// not one, and std::runtime_error when it is empty.
std::unique_ptr<favorites::DeadLinks> LoadDeadLinks(const Invocation& call,
                                                    const favorites::AnsiCodePage& code_page);

// Tells what the dead-link decision of generate or export came to: always a
// warning when the results file knows none of the links it was asked about
// (a file from another tree, say), and on a terminal how many dead links
// were marked, left out or sent to the archive (`say_dropped` false where
// the command's own line says that already).
void ReportDeadLinks(const Options& options, const favorites::DeadLinks* dead_links,
                     bool say_dropped);

// The commands. Each returns the exit status, throws UsageError for a usage
// error found late (the DIRs), EInOutError for an output error or a DIR that
// cannot be read, and std::exception for other failures (std::bad_alloc,
// the HTTP library that cannot start); main.cpp reports those.
int RunScan(const Invocation& call);
int RunGenerate(const Invocation& call);
int RunExport(const Invocation& call);
int RunDuplicates(const Invocation& call);
int RunCheck(const Invocation& call);
int RunOpen(const Invocation& call);

}  // namespace cli

#endif  // PINDREL_CLI_COMMAND_H_
