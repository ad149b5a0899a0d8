// pindrel-cli: the favorites listing, page and bookmarks file from the
// command line.

#include <getopt.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bookmarks.h"
#include "check_command.h"
#include "code_page.h"
#include "console.h"
#include "disk.h"
#include "duplicates.h"
#include "html_writer.h"
#include "in_out_error.h"
#include "link_walk.h"
#include "open_url.h"
#include "output_file.h"
#include "scan_dir.h"
#include "text_file.h"
#include "tree_page.h"

namespace {

using console::Stream;

constexpr std::string_view kUsage =
    "Usage: pindrel-cli [OPTION]... scan DIR...\n"
    "       pindrel-cli [OPTION]... generate [--style=tree] DIR... FILE\n"
    "       pindrel-cli [OPTION]... export DIR... FILE\n"
    "       pindrel-cli [OPTION]... duplicates DIR...\n"
    "       pindrel-cli [OPTION]... check DIR...\n"
    "       pindrel-cli open FILE\n";

constexpr std::string_view kHelp =
    "Lists the Internet Shortcuts (*.url files) of favorites folders, merged into\n"
    "one tree, writes them as an HTML page or a bookmarks file for browsers, or\n"
    "checks their links. Links to folders inside a tree are not followed.\n"
    "  scan DIR...            list folders, names and URLs on standard output\n"
    "  generate DIR... FILE   write the HTML page to FILE (\"-\": standard output)\n"
    "  export DIR... FILE     write a bookmarks file to FILE (\"-\": standard\n"
    "                         output); a top-level Links folder is the bar\n"
    "  duplicates DIR...      list the shortcuts that share a URL\n"
    "  check DIR...           check each web link; a line per shortcut: class,\n"
    "                         status, URL, final URL, path\n"
    "  open FILE              open a shortcut's link in the browser; only web\n"
    "                         links (http, https, ftp, mailto) are opened\n"
    "      --dedupe=MODE      of the links to one URL keep: folder, the first in\n"
    "                         each folder (the default with several DIRs); all,\n"
    "                         the first anywhere; none, every one\n"
    "      --loose            http and https, \"www.\", a final \"/\" and the\n"
    "                         #fragment make no difference to a URL\n"
    "      --all-link-files   also read *.website and *.desktop links\n"
    "      --no-toolbar       export: the Links folder as a plain folder\n"
    "      --style=tree       generate: folders nested, counted and searchable\n"
    "      --utf8             scan, duplicates: convert names and URLs not in UTF-8\n"
    "      --codepage=N       the Windows code page of such bytes (874, 1250 to\n"
    "                         1258; default 1252); with scan it implies --utf8\n"
    "      --results=FILE     check: keep results in FILE, fetch only what it lacks;\n"
    "                         --jobs --per-host --timeout --max-age --summary --ca-file\n"
    "      --dead=MODE        generate, export: keep, mark, drop, archive dead links\n"
    "                         (of --results=FILE; --dead-classes=gone,no-host,...)\n"
    "  -h, --help, -V, --version  show this help, or the version, and exit\n"
    "Rescue: check DIR --results=R, then export DIR FILE --results=R --dead=archive\n"
    "Exit status: 0 done; 1 an output error, unreadable input (each named on\n"
    "standard error) or no network; 2 a usage error.\n";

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
    if (!enabled_ || console::NowMilliseconds() < next_) return;
    Show(std::to_string(folders) + " folders, " + std::to_string(shortcuts) +
         " shortcuts");
  }

  // Draws `line` unless the last drawing is too recent.
  void Show(const std::string& line) {
    if (!enabled_) return;
    const long long now = console::NowMilliseconds();
    if (now < next_) return;
    next_ = now + kIntervalMs;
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

  // Erases the line and draws it no more.
  void Stop() {
    Erase();
    enabled_ = false;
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

  void CannotRead(const std::string& path, const std::string& shown,
                  const std::string& reason) override {
    progress_.Erase();
    Say("pindrel-cli: cannot read " + Quoted(shown) + ": " + reason + "\n");
    any_ = true;
    told_.insert(path);
  }

  // A shortcut without a URL is not an error of the run. One that could not
  // be read has been named for that already: the merged walk may read a
  // whole folder before it hands its links on, so that is told by the path.
  void Skipped(const std::string& path) override {
    if (told_.count(path) != 0) return;
    progress_.Erase();
    Say("pindrel-cli: skipped " + Quoted(path) + ": no URL\n");
  }

  bool any() const { return any_; }

 private:
  Progress& progress_;
  bool any_ = false;
  std::unordered_set<std::string> told_;  // as the walk names them
};

// Counts folders entered and shortcuts read, for the progress line.
class CountingDisk : public favorites::Disk {
 public:
  CountingDisk(favorites::Disk& disk, Progress& progress)
      : disk_(disk), progress_(progress) {}

  std::unique_ptr<favorites::DirSearch> Search(const std::string& pattern,
                                               int attrs) override {
    if (attrs == favorites::kAttrDirectory) ++folders_;
    progress_.Update(folders_, shortcuts_);
    return disk_.Search(pattern, attrs);
  }

  std::string ReadShortcutURL(const std::string& path) override {
    ++shortcuts_;
    progress_.Update(folders_, shortcuts_);
    return disk_.ReadShortcutURL(path);
  }

  std::string ReadShortcut(const std::string& path,
                           favorites::FileTimes* times) override {
    ++shortcuts_;
    progress_.Update(folders_, shortcuts_);
    return disk_.ReadShortcut(path, times);
  }

  std::optional<favorites::SmallFile> ReadSmallFile(
      const std::string& path, favorites::FileTimes* times) override {
    ++shortcuts_;
    progress_.Update(folders_, shortcuts_);
    return disk_.ReadSmallFile(path, times);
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

enum class PageStyle { kClassic, kTree };

struct Options {
  bool utf8 = false;
  std::optional<PageStyle> style;
  int codepage = 0;  // 0: the default
  std::optional<favorites::Dedupe> dedupe;  // unset: by the number of DIRs
  bool loose = false;
  bool all_link_files = false;
  bool toolbar = true;
  check_command::CheckOptions check;
  favorites::DeadMode dead = favorites::DeadMode::kKeep;
  bool check_only = false;  // an option that only check takes was given
  bool dead_given = false;
  std::vector<std::string> operands;
};

enum {
  kOptUtf8 = 256,
  kOptCodepage,
  kOptDedupe,
  kOptLoose,
  kOptAllLinkFiles,
  kOptNoToolbar,
  kOptResults,
  kOptMaxAge,
  kOptJobs,
  kOptPerHost,
  kOptTimeout,
  kOptSummary,
  kOptCaFile,
  kOptDead,
  kOptDeadClasses,
  kOptStyle,
};

// A whole number from `low` to `high`, or nullopt.
std::optional<int> Number(const std::string& value, int low, int high) {
  if (value.empty() || value.size() > 6 ||
      value.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int n = std::stoi(value);
  if (n < low || n > high) return std::nullopt;
  return n;
}

// What an option's value is, for a message that it is missing.
const char* ValueKind(int option) {
  switch (option) {
    case kOptDedupe:
    case kOptDead: return "a mode";
    case kOptResults:
    case kOptCaFile: return "a file";
    case kOptDeadClasses: return "a list of classes";
    case kOptStyle: return "a style";
    default: return "a number";
  }
}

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
  if (missing_value || found->has_arg != no_argument) {
    return "option " + name + " needs " + ValueKind(found->val);
  }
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
      {"dedupe", required_argument, nullptr, kOptDedupe},
      {"loose", no_argument, nullptr, kOptLoose},
      {"all-link-files", no_argument, nullptr, kOptAllLinkFiles},
      {"no-toolbar", no_argument, nullptr, kOptNoToolbar},
      {"results", required_argument, nullptr, kOptResults},
      {"max-age", required_argument, nullptr, kOptMaxAge},
      {"jobs", required_argument, nullptr, kOptJobs},
      {"per-host", required_argument, nullptr, kOptPerHost},
      {"timeout", required_argument, nullptr, kOptTimeout},
      {"summary", no_argument, nullptr, kOptSummary},
      {"ca-file", required_argument, nullptr, kOptCaFile},
      {"dead", required_argument, nullptr, kOptDead},
      {"dead-classes", required_argument, nullptr, kOptDeadClasses},
      {"style", required_argument, nullptr, kOptStyle},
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
      case kOptDedupe: {
        const std::string_view value = optarg;
        if (value == "folder") {
          o->dedupe = favorites::Dedupe::kFolder;
        } else if (value == "all") {
          o->dedupe = favorites::Dedupe::kAnywhere;
        } else if (value == "none") {
          o->dedupe = favorites::Dedupe::kNone;
        } else {
          return UsageError("unknown dedupe mode '" + std::string(value) +
                            "' (use folder, all or none)");
        }
        break;
      }
      case kOptLoose:
        o->loose = true;
        break;
      case kOptAllLinkFiles:
        o->all_link_files = true;
        break;
      case kOptNoToolbar:
        o->toolbar = false;
        break;
      case kOptResults:
        o->check.results_file = optarg;
        if (o->check.results_file.empty()) return UsageError("option '--results' needs a file");
        break;
      case kOptMaxAge:
      case kOptJobs:
      case kOptPerHost:
      case kOptTimeout: {
        const char* name = c == kOptMaxAge ? "max-age" : c == kOptJobs ? "jobs"
                           : c == kOptPerHost ? "per-host" : "timeout";
        const std::optional<int> n = Number(optarg, c == kOptMaxAge ? 0 : 1,
                                            c == kOptJobs ? 1000 : 100000);
        if (!n) {
          return UsageError("option '--" + std::string(name) + "' needs a whole number " +
                            (c == kOptMaxAge ? "from 0" : "from 1") + ", not '" +
                            std::string(optarg) + "'");
        }
        if (c == kOptMaxAge) o->check.max_age_days = *n;
        if (c == kOptJobs) o->check.jobs = *n;
        if (c == kOptPerHost) o->check.per_host = *n;
        if (c == kOptTimeout) o->check.timeout_seconds = *n;
        o->check_only = true;
        break;
      }
      case kOptSummary:
        o->check.summary = true;
        o->check_only = true;
        break;
      case kOptCaFile:
        o->check.ca_file = optarg;
        o->check_only = true;
        break;
      case kOptDead: {
        const std::optional<favorites::DeadMode> mode = favorites::ParseDeadMode(optarg);
        if (!mode) {
          return UsageError("unknown --dead mode '" + std::string(optarg) +
                            "' (use keep, mark, drop or archive)");
        }
        o->dead = *mode;
        o->dead_given = true;
        break;
      }
      case kOptStyle: {
        const std::string_view value = optarg;
        if (value == "classic") {
          o->style = PageStyle::kClassic;
        } else if (value == "tree") {
          o->style = PageStyle::kTree;
        } else {
          return UsageError("unknown style '" + std::string(value) +
                            "' (use classic or tree)");
        }
        break;
      }
      case kOptDeadClasses: {
        const std::optional<favorites::LinkClassSet> set =
            favorites::ParseLinkClassList(optarg);
        if (!set) {
          return UsageError("bad --dead-classes list '" + std::string(optarg) +
                            "' (class names joined by commas: home, moved, ok, gone, "
                            "no-host, refused, error, unreachable, timeout, tls, skipped)");
        }
        o->check.dead_classes = *set;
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

// The merged tree's duplicates, as `duplicates` lists them.
void ListDuplicates(const std::vector<std::string>& roots, favorites::Disk& disk,
                    const favorites::LinkOptions& links,
                    const favorites::AnsiCodePage* convert) {
  const std::vector<favorites::DuplicateGroup> groups =
      favorites::FindDuplicates(roots, disk, links.link_files, links.match);
  StdoutListing listing(convert);
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) listing.AppendLine("");
    listing.AppendLine(groups[i].url);
    for (const std::string& path : groups[i].paths) {
      listing.AppendLine(console::ShownPath(path));
    }
  }
  listing.Close();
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
  // The fewest operands, command included; only open has a most.
  size_t fewest = 0;
  if (command == "scan" || command == "duplicates" || command == "open" ||
      command == "check") {
    fewest = 2;
  } else if (command == "generate" || command == "export") {
    fewest = 3;
  } else {
    return UsageError("unknown command '" + command + "'");
  }
  if (operands.size() < fewest || (command == "open" && operands.size() > fewest)) {
    return UsageError("wrong number of arguments for '" + command + "'");
  }
  if (options.check_only && command != "check") {
    return UsageError("options --jobs, --per-host, --timeout, --max-age, --summary "
                      "and --ca-file are for 'check' only");
  }
  if (options.dead_given && command != "generate" && command != "export") {
    return UsageError("option --dead is for 'generate' and 'export' only");
  }
  if (options.dead != favorites::DeadMode::kKeep && options.check.results_file.empty()) {
    return UsageError("option '--dead' needs --results=FILE, the results of a check");
  }
  if (!options.check.results_file.empty() && command != "check" &&
      command != "generate" && command != "export") {
    return UsageError("option --results is for 'check', 'generate' and 'export'");
  }
  if (command == "open") return open_url::OpenShortcut(operands[1]);
  // The page and the bookmarks file are UTF-8 always.
  if (options.style && command != "generate") {
    return UsageError("option '--style' is for generate only");
  }
  if (options.utf8 && command != "scan" && command != "duplicates") {
    return UsageError("option '--utf8' is for scan and duplicates only");
  }

  const bool has_file = fewest == 3;
  const std::vector<std::string> roots(operands.begin() + 1,
                                       operands.end() - (has_file ? 1 : 0));
  // An empty name is most likely an unset variable in a script: never the
  // root folder, nor standard output ("-" names that).
  for (const std::string& root : roots) {
    if (root.empty()) return UsageError("no favorites directory given");
  }
  if (has_file && operands.back().empty()) {
    return UsageError("no output file given (\"-\" is standard output)");
  }
  const std::string out_file = has_file && operands.back() != "-" ? operands.back() : "";
  const bool to_stdout = !has_file || out_file.empty();
  favorites::LinkOptions links;
  links.link_files = options.all_link_files ? favorites::LinkFiles::kAllKinds
                                            : favorites::LinkFiles::kUrl;
  // One folder stays as it is unless told; several are merged.
  links.dedupe = options.dedupe.value_or(roots.size() > 1 ? favorites::Dedupe::kFolder
                                                          : favorites::Dedupe::kNone);
  links.match = options.loose ? favorites::UrlMatch::kLoose : favorites::UrlMatch::kExact;
  // The progress line shares a terminal badly with output going there.
  const bool err_terminal = console::IsTerminal(Stream::kErr);
  // A check writes its output only at the end, after the line is gone.
  Progress progress(err_terminal &&
                    (command == "check" ||
                     !(to_stdout && console::IsTerminal(Stream::kOut))));
  Problems problems(progress);
  std::unique_ptr<favorites::Disk> system_disk = favorites::MakeSystemDisk(&problems);
  for (const std::string& root : roots) {
    if (const std::string problem = system_disk->FolderProblem(root); !problem.empty()) {
      Say("pindrel-cli: cannot read " + Quoted(root) + ": " + problem + "\n");
      return 1;
    }
  }
  // Merged trees are separate backups: one inside another would be met
  // twice, and the walk, which enters no folder twice, would lose it.
  std::vector<std::string> real(roots.size());
  for (size_t i = 0; i < roots.size(); ++i) system_disk->Locate(roots[i], &real[i]);
  for (size_t i = 0; i < roots.size(); ++i) {
    for (size_t j = 0; j < roots.size(); ++j) {
      if (i != j && !real[i].empty() && real[j].rfind(real[i], 0) == 0 &&
          (real[j].size() > real[i].size() || i < j)) {
        return UsageError(Quoted(roots[j]) +
                          (real[j].size() > real[i].size() ? " lies inside " : " is ") +
                          Quoted(roots[i]) + ": give each folder once");
      }
    }
  }
  CountingDisk disk(*system_disk, progress);
  try {
    // The default code page comes from the C library, which may lack it.
    std::optional<favorites::AnsiCodePage> chosen;
    if (options.codepage != 0) chosen = favorites::AnsiCodePage::Load(options.codepage);
    const favorites::AnsiCodePage& code_page =
        chosen ? *chosen : favorites::AnsiCodePage::Default();
    bool generate_mode = false;
    favorites::LinkWalk walk(disk, links);
    // Without --dead (or with keep) no results are read: the page and the
    // bookmarks file stay exactly what they are without a check.
    std::unique_ptr<favorites::DeadLinks> dead_links;
    if (options.dead != favorites::DeadMode::kKeep) {
      dead_links = check_command::LoadDeadLinks(
          options.dead, options.check.dead_classes, options.check.results_file);
    }
    if (command == "check") {
      check_command::CheckOptions check = options.check;
      check.dirs = roots;
      check.user_agent = "Pindrel/" PINDREL_VERSION " (link check)";
      // The output's walk tells nothing again and draws no progress.
      std::unique_ptr<favorites::Disk> quiet_disk = favorites::MakeSystemDisk();
      favorites::LinkWalk quiet_walk(*quiet_disk, links);
      const int status = check_command::RunCheck(
          check, walk, quiet_walk, [&](const std::string& line) { progress.Show(line); },
          [&] { progress.Stop(); },
          [&](const std::string& text) {
            progress.Erase();
            Say(text);
          });
      progress.Erase();
      if (status != 0) return status;
    } else if (command == "generate" && options.style == PageStyle::kTree) {
      // The counting walk reports nothing: the page's walk reports each
      // unreadable folder once.
      std::unique_ptr<favorites::Disk> quiet_disk = favorites::MakeSystemDisk();
      favorites::LinkWalk count_walk(*quiet_disk, links);
      favorites::WriteTreePage(roots, out_file, walk, count_walk,
                               favorites::SystemOutput(), code_page, dead_links.get());
    } else if (command == "generate") {
      NoListing listing;
      favorites::HtmlWriter html_out(favorites::SystemOutput(), generate_mode,
                                     code_page);
      favorites::Generate(html_out, out_file, roots, walk, listing, dead_links.get());
    } else if (command == "export") {
      favorites::ExportOptions export_options;
      export_options.toolbar = options.toolbar;
      export_options.dead_links = dead_links.get();
      const favorites::ExportCounts counts = favorites::ExportBookmarks(
          roots, out_file, walk, favorites::SystemOutput(), code_page, &problems,
          export_options);
      progress.Erase();
      if (err_terminal) {
        Say("pindrel-cli: " + Count(counts.links, "link") + " exported, " +
            Count(counts.skipped, "shortcut") + " skipped" +
            (counts.dropped > 0 ? ", " + Count(counts.dropped, "dead link") + " left out"
                                : std::string()) +
            "\n");
      }
    } else {
      const bool convert = options.utf8 || options.codepage != 0;
      if (command == "duplicates") {
        ListDuplicates(roots, disk, links, convert ? &code_page : nullptr);
      } else {
        StdoutListing listing(convert ? &code_page : nullptr);
        NoPage page;
        const std::unique_ptr<favorites::TreeVisitor> output = favorites::MakeScanOutput(
            {walk.disk(), listing, page, generate_mode});
        walk.Run(roots, *output);
        listing.Close();
      }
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
