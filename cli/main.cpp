// pindrel-cli: the favorites listing, page and bookmarks file from the
// command line.

#include <getopt.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bookmarks.h"
#include "code_page.h"
#include "console.h"
#include "dir_search.h"
#include "html_writer.h"
#include "in_out_error.h"
#include "output_file.h"
#include "scan_dir.h"
#include "text_file.h"

namespace {

using console::Stream;

constexpr std::string_view kUsage =
    "Usage: pindrel-cli [OPTION]... scan DIR\n"
    "       pindrel-cli [OPTION]... generate DIR FILE\n"
    "       pindrel-cli [OPTION]... export DIR FILE\n";

constexpr std::string_view kHelp =
    "Lists the Internet Shortcuts (*.url files) of a favorites folder tree,\n"
    "writes them as one HTML page of links, or exports them as a bookmarks\n"
    "file that browsers import with their folders. Links to folders inside\n"
    "the tree are not followed; links out of it are, each folder once.\n"
    "\n"
    "Commands:\n"
    "  scan DIR            list folders, names and URLs on standard output\n"
    "  generate DIR FILE   write the HTML page to FILE (\"-\": standard output)\n"
    "  export DIR FILE     write a bookmarks file to FILE (\"-\": standard output)\n"
    "\n"
    "Options:\n"
    "      --utf8          scan: convert names and URLs that are not UTF-8\n"
    "      --codepage=N    the Windows code page of such bytes (874, 1250 to\n"
    "                      1258; default 1252); with scan it implies --utf8\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "Exit status: 0 done; 1 an output error, or input that could not be read\n"
    "(each named on standard error); 2 a usage error.\n";

void Say(std::string_view text) { console::Write(Stream::kErr, text); }

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// "1 link", "2 links".
std::string Count(unsigned long n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// "pindrel-cli: cannot write 'page.htm': No space left on device", or the
// message of the code where the system gave no words.
std::string Describe(const favorites::EInOutError& e) {
  if (e.reason().empty() || e.operation().empty()) {
    return "pindrel-cli: " + std::string(e.what()) + ".\n";
  }
  // Standard output is written to, never made, whatever step failed.
  if (e.path().empty()) {
    return "pindrel-cli: cannot write standard output: " + e.reason() + "\n";
  }
  return "pindrel-cli: cannot " + e.operation() + " " + Quoted(e.path()) + ": " +
         e.reason() + "\n";
}

// Help and version on standard output: a failure to write them is an error.
int PrintInfo(std::string_view text) {
  std::string reason;
  if (console::Write(Stream::kOut, text, &reason)) return 0;
  Say("pindrel-cli: cannot write standard output: " + reason + "\n");
  return 1;
}

int UsageError(std::string_view problem) {
  Say("pindrel-cli: " + std::string(problem) + "\n");
  Say(kUsage);
  Say("Try 'pindrel-cli --help' for more.\n");
  return 2;
}

// One line on a terminal's standard error, redrawn at most ten times a
// second, and erased before any other message and at the end (also on
// Ctrl+C).
class Progress {
 public:
  explicit Progress(bool enabled)
      : enabled_(enabled),
        // A dumb terminal takes no escape sequence: blank the line instead.
        erase_(console::TerminalIsDumb()
                   ? "\r" + std::string(40, ' ') + "\r"
                   : std::string("\r\x1b[K")) {
    if (enabled_) next_ = console::NowMilliseconds() + kIntervalMs;
  }
  ~Progress() { Erase(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Update(unsigned long folders, unsigned long shortcuts) {
    if (!enabled_) return;
    const long long now = console::NowMilliseconds();
    if (now < next_) return;
    next_ = now + kIntervalMs;
    std::string line = std::to_string(folders) + " folders, " +
                       std::to_string(shortcuts) + " shortcuts";
    if (!shown_) console::SetInterruptText(erase_);
    Say(erase_ + line);
    shown_ = true;
  }

  void Erase() {
    if (!shown_) return;
    Say(erase_);
    console::SetInterruptText("");
    shown_ = false;
  }

 private:
  static constexpr long long kIntervalMs = 100;

  bool enabled_;
  std::string erase_;
  bool shown_ = false;
  long long next_ = 0;
};

// Reports input that cannot be read, and remembers that there was some.
class Problems : public favorites::ReadProblems,
                 public favorites::SkippedShortcuts {
 public:
  explicit Problems(Progress& progress) : progress_(progress) {}

  void CannotRead(const std::string& path, const std::string& reason) override {
    progress_.Erase();
    Say("pindrel-cli: cannot read " + Quoted(path) + ": " + reason + "\n");
    any_ = true;
    told_since_read_ = true;
  }

  // Called as each shortcut is read, before what its reading tells.
  void ReadStarts() { told_since_read_ = false; }

  // A shortcut without a URL is not an error of the run. One that could not
  // be read has been named for that already.
  void Skipped(const std::string& path) override {
    if (told_since_read_) return;
    progress_.Erase();
    Say("pindrel-cli: skipped " + Quoted(path) + ": no URL\n");
  }

  bool any() const { return any_; }

 private:
  Progress& progress_;
  bool any_ = false;
  bool told_since_read_ = false;
};

// Counts folders entered and shortcuts read, for the progress line, and
// marks where each shortcut's reading starts.
class CountingDisk : public favorites::Disk {
 public:
  CountingDisk(favorites::Disk& disk, Progress& progress, Problems& problems)
      : disk_(disk), progress_(progress), problems_(problems) {}

  std::unique_ptr<favorites::DirSearch> Search(const std::string& pattern,
                                               int attrs) override {
    if (attrs == favorites::kAttrDirectory) ++folders_;
    progress_.Update(folders_, shortcuts_);
    return disk_.Search(pattern, attrs);
  }

  std::string ReadShortcutURL(const std::string& path) override {
    ++shortcuts_;
    progress_.Update(folders_, shortcuts_);
    problems_.ReadStarts();
    return disk_.ReadShortcutURL(path);
  }

  std::string ReadShortcut(const std::string& path,
                           favorites::FileTimes* times) override {
    ++shortcuts_;
    progress_.Update(folders_, shortcuts_);
    problems_.ReadStarts();
    return disk_.ReadShortcut(path, times);
  }

  bool Locate(const std::string& path, std::string* real_path) override {
    return disk_.Locate(path, real_path);
  }

  favorites::FileTimes Times(const std::string& path) override {
    return disk_.Times(path);
  }

  std::string FolderProblem(const std::string& path) override {
    return disk_.FolderProblem(path);
  }

 private:
  favorites::Disk& disk_;
  Progress& progress_;
  Problems& problems_;
  unsigned long folders_ = 0;
  unsigned long shortcuts_ = 0;
};

// The listing on standard output, LF line ends, in 64 KiB blocks (line by
// line to a terminal); names and URLs as bytes, or converted to UTF-8.
class StdoutListing : public favorites::ListingSink {
 public:
  explicit StdoutListing(const favorites::AnsiCodePage* convert)
      : out_(favorites::SystemOutput(), {64 * 1024, "\n"}), convert_(convert) {
    out_.Rewrite("");
  }

  void AppendLine(std::string_view line) override {
    if (convert_ != nullptr) {
      out_.WriteLine(convert_->ToUtf8(line));
    } else {
      out_.WriteLine(line);
    }
  }

  void Close() { out_.Close(); }

 private:
  favorites::TextFile out_;
  const favorites::AnsiCodePage* convert_;
};

// The listing of a Generate: the walk never writes to it.
class NoListing : public favorites::ListingSink {
 public:
  void AppendLine(std::string_view) override {}
};

// The page sink of a Scan: the walk never writes to it.
class NoPage : public favorites::PageSink {
 public:
  void WriteHeading(std::string_view) override {}
  void WriteLink(std::string_view, std::string_view) override {}
};

struct Options {
  bool utf8 = false;
  int codepage = 0;  // 0: the default
  std::vector<std::string> operands;
};

enum { kOptUtf8 = 256, kOptCodepage };

// What getopt_long refused in `arg`, said plainly. getopt marks a missing
// value with ':'; otherwise `optopt` is the refused option's value (0 for a
// long option it does not know), and a long option given a value it does
// not take comes back as that option (glibc) or as ':' (mingw-w64).
std::string OptionProblem(const option* options, const std::string& arg,
                          bool missing_value, int refused) {
  if (arg.rfind("--", 0) != 0) {
    if (refused > 0 && refused < 256) {
      return "unknown option '-" + std::string(1, static_cast<char>(refused)) + "'";
    }
    return "unknown option '" + arg + "'";
  }
  const size_t equals = arg.find('=');
  const std::string given = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
  // Long options may be cut short where that leaves one meaning.
  const option* found = nullptr;
  for (const option* o = options; o->name != nullptr; ++o) {
    if (given == o->name) {
      found = o;
      break;
    }
    if (std::string_view(o->name).rfind(given, 0) == 0) {
      found = found == nullptr ? o : nullptr;
      if (found == nullptr) break;
    }
  }
  if (found == nullptr) return "unknown option '--" + given + "'";
  const std::string name = "'--" + std::string(found->name) + "'";
  if (equals != std::string::npos && found->has_arg == no_argument) {
    return "option " + name + " takes no value";
  }
  if (missing_value || found->has_arg != no_argument) return "option " + name + " needs a number";
  return "unknown option '--" + given + "'";
}

// Parses options anywhere among the operands, GNU style; "--" ends them.
// Returns an exit status when the program is done already.
std::optional<int> ParseArguments(std::vector<std::string>& args, Options* o) {
  std::vector<char*> argv;
  static char program[] = "pindrel-cli";
  argv.push_back(program);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"utf8", no_argument, nullptr, kOptUtf8},
      {"codepage", required_argument, nullptr, kOptCodepage},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;
  optind = 0;  // a fresh scan
  const int argc = static_cast<int>(argv.size()) - 1;
  for (;;) {
    const int c = getopt_long(argc, argv.data(), ":hV", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'h':
        return PrintInfo(std::string(kUsage) + "\n" + std::string(kHelp) +
                         "Full documentation: " + console::Documentation() + "\n");
      case 'V':
        return PrintInfo("pindrel-cli " PINDREL_VERSION "\n");
      case kOptUtf8:
        o->utf8 = true;
        break;
      case kOptCodepage: {
        const std::string value = optarg;
        const bool digits =
            !value.empty() && value.size() <= 5 &&
            value.find_first_not_of("0123456789") == std::string::npos;
        o->codepage = digits ? std::stoi(value) : -1;
        if (!favorites::AnsiCodePage::Load(o->codepage)) {
          return UsageError("unknown code page '" + value +
                            "' (use 874 or 1250 to 1258)");
        }
        break;
      }
      default:  // '?' or ':'
        return UsageError(OptionProblem(kOptions,
                                        argv[static_cast<size_t>(optind) - 1],
                                        c == ':', optopt));
    }
  }
  for (int i = optind; i < argc; ++i) o->operands.emplace_back(argv[static_cast<size_t>(i)]);
  return std::nullopt;
}

int Run(std::vector<std::string> args) {
  Options options;
  if (std::optional<int> done = ParseArguments(args, &options)) return *done;
  const std::vector<std::string>& operands = options.operands;
  for (const std::string& operand : operands) {
    if (std::string problem = console::ArgumentProblem(operand); !problem.empty()) {
      return UsageError(problem);
    }
  }
  if (operands.empty()) return UsageError("missing command");
  const std::string& command = operands[0];
  const size_t want = command == "scan" ? 2 : 3;
  if (command != "scan" && command != "generate" && command != "export") {
    return UsageError("unknown command '" + command + "'");
  }
  if (operands.size() != want) {
    return UsageError("wrong number of arguments for '" + command + "'");
  }
  // The page and the bookmarks file are UTF-8 always.
  if (options.utf8 && command != "scan") {
    return UsageError("option '--utf8' is for scan only");
  }

  const std::string& fav_dir = operands[1];
  // An empty name is most likely an unset variable in a script: never the
  // root folder, nor standard output ("-" names that).
  if (fav_dir.empty()) return UsageError("no favorites directory given");
  if (want == 3 && operands[2].empty()) {
    return UsageError("no output file given (\"-\" is standard output)");
  }
  const std::string out_file = want == 3 && operands[2] != "-" ? operands[2] : "";
  const bool to_stdout = command == "scan" || out_file.empty();
  // The progress line shares a terminal badly with output going there.
  const bool err_terminal = console::IsTerminal(Stream::kErr);
  Progress progress(err_terminal &&
                    !(to_stdout && console::IsTerminal(Stream::kOut)));
  Problems problems(progress);
  std::unique_ptr<favorites::Disk> system_disk = favorites::MakeSystemDisk(&problems);
  if (const std::string problem = system_disk->FolderProblem(fav_dir); !problem.empty()) {
    Say("pindrel-cli: cannot read " + Quoted(fav_dir) + ": " + problem + "\n");
    return 1;
  }
  CountingDisk disk(*system_disk, progress, problems);
  try {
    // The default code page comes from the C library, which may lack it.
    std::optional<favorites::AnsiCodePage> chosen;
    if (options.codepage != 0) chosen = favorites::AnsiCodePage::Load(options.codepage);
    const favorites::AnsiCodePage& code_page =
        chosen ? *chosen : favorites::AnsiCodePage::Default();
    bool generate_mode = false;
    if (command == "generate") {
      NoListing listing;
      favorites::HtmlWriter html_out(favorites::SystemOutput(), generate_mode,
                                     code_page);
      favorites::Generate(html_out, out_file, fav_dir, disk, listing);
    } else if (command == "export") {
      const favorites::ExportCounts counts = favorites::ExportBookmarks(
          fav_dir, out_file, disk, favorites::SystemOutput(), code_page, &problems);
      progress.Erase();
      if (err_terminal) {
        Say("pindrel-cli: " + Count(counts.links, "link") + " exported, " +
            Count(counts.skipped, "shortcut") + " skipped\n");
      }
    } else {
      const bool convert = options.utf8 || options.codepage != 0;
      StdoutListing listing(convert ? &code_page : nullptr);
      NoPage page;
      favorites::ScanDir("", fav_dir, 0, {disk, listing, page, generate_mode});
      listing.Close();
    }
  } catch (const favorites::EInOutError& e) {
    progress.Erase();
    // The reader has gone (`| head`): end as quietly as a plain write would.
    if (to_stdout && e.path().empty() && console::IsClosedPipe(e.code())) {
      console::EndForClosedPipe();
    }
    Say(Describe(e));
    return 1;
  } catch (const std::exception& e) {  // out of memory, in practice
    progress.Erase();
    Say("pindrel-cli: " + std::string(e.what()) + "\n");
    return 1;
  }
  return problems.any() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(console::Start(argc, argv)); }
