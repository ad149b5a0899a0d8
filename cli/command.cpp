#include "command.h"

#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "bookmarks.h"
#include "check_results.h"
#include "console.h"
#include "output_file.h"

namespace cli {

using console::Stream;

void PrintToStderr(std::string_view text) { console::Write(Stream::kErr, text); }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

const char* OperandsText(Operands operands) {
  switch (operands) {
    case Operands::kDirs: return "DIR...";
    case Operands::kDirsAndFile: return "DIR... FILE";
    case Operands::kFile: break;
  }
  return "FILE";
}

Invocation MakeInvocation(Command command, Operands operands, const ParsedArguments& parsed) {
  const std::vector<std::string>& args = parsed.operands;  // the command's name first
  if (args.size() < (operands == Operands::kDirsAndFile ? 3U : 2U) ||
      (operands == Operands::kFile && args.size() > 2)) {
    throw UsageError("wrong number of arguments for '" + args[0] + "'");
  }
  if (const std::string problem = OptionProblem(parsed, command); !problem.empty()) {
    throw UsageError(problem);
  }
  const bool has_output_file = operands == Operands::kDirsAndFile;
  Invocation call;
  call.options = parsed.options;
  call.inputs.assign(args.begin() + 1, args.end() - (has_output_file ? 1 : 0));
  // A shortcut FILE is read as given: an empty name fails as a missing file does.
  if (operands == Operands::kFile) return call;
  for (const std::string& dir : call.inputs) {
    if (dir.empty()) throw UsageError("no favorites directory given");
  }
  if (has_output_file) {
    if (args.back().empty()) throw UsageError("no output file given (\"-\" is standard output)");
    if (args.back() != "-") call.output_file = args.back();
    call.to_stdout = call.output_file.empty();
  }
  return call;
}

std::string InOutErrorMessage(const favorites::EInOutError& error) {
  // Where the system gave no words, the message of the code.
  if (error.reason().empty() || error.operation().empty()) {
    return "pindrel-cli: " + std::string(error.what()) + ".\n";
  }
  // Standard output is written to, never made, whatever step failed.
  if (error.path().empty()) {
    return "pindrel-cli: cannot write standard output: " + error.reason() + "\n";
  }
  return "pindrel-cli: cannot " + error.operation() + " " + Quoted(error.path()) + ": " +
         error.reason() + "\n";
}

// One line on a terminal's standard error, redrawn at most ten times a
// second, and erased before any other message and at the end (also on
// Ctrl+C).
class Progress {
 public:
  // Draws nothing unless `enabled`.
  explicit Progress(bool enabled);
  ~Progress() { Erase(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Draws "N folders, M shortcuts" unless the last drawing is too recent.
  void Update(unsigned long folders, unsigned long shortcuts);
  // Draws `line` unless the last drawing is too recent.
  void Show(const std::string& line);
  // Erases the line; the next drawing brings it back.
  void Erase();
  // Draws the line erased last again at once; the next Show() is drawn at
  // once too.
  void Redraw();
  // Erases the line and draws it no more.
  void Stop();

 private:
  static constexpr long long kIntervalMs = 100;

  bool enabled_;
  std::string erase_;
  bool shown_ = false;
  long long next_ = 0;
  std::string last_;  // the line drawn last
};

Progress::Progress(bool enabled)
    : enabled_(enabled),
      // A dumb terminal takes no escape sequence: blank the line instead.
      erase_(console::TerminalIsDumb() ? "\r" + std::string(40, ' ') + "\r"
                                       : std::string("\r\x1b[K")) {
  if (enabled_) next_ = console::NowMilliseconds() + kIntervalMs;
}

void Progress::Update(unsigned long folders, unsigned long shortcuts) {
  if (!enabled_ || console::NowMilliseconds() < next_) return;
  Show(std::to_string(folders) + " folders, " + std::to_string(shortcuts) + " shortcuts");
}

void Progress::Show(const std::string& line) {
  if (!enabled_) return;
  const long long now = console::NowMilliseconds();
  if (now < next_) return;
  next_ = now + kIntervalMs;
  if (!shown_) console::SetInterruptText(erase_);
  PrintToStderr(erase_ + line);
  shown_ = true;
  last_ = line;
}

void Progress::Redraw() {
  if (!enabled_ || shown_ || last_.empty()) return;
  console::SetInterruptText(erase_);
  PrintToStderr(erase_ + last_);
  shown_ = true;
  // The line drawn again may be behind: the next one is drawn at once.
  next_ = 0;
}

void Progress::Erase() {
  if (!shown_) return;
  PrintToStderr(erase_);
  console::SetInterruptText("");
  shown_ = false;
}

void Progress::Stop() {
  Erase();
  enabled_ = false;
}

// Names on standard error each folder or shortcut that cannot be read, and
// each shortcut that the export leaves out for want of a URL; remembers
// whether anything could not be read.
class ReadProblemReporter : public favorites::ReadProblems,
                            public favorites::SkippedShortcuts {
 public:
  explicit ReadProblemReporter(Progress& progress) : progress_(progress) {}

  void CannotRead(const std::string& path, const std::string& shown,
                  const std::string& reason) override {
    progress_.Erase();
    PrintToStderr("pindrel-cli: cannot read " + Quoted(shown) + ": " + reason + "\n");
    any_ = true;
    reported_.insert(path);
  }

  // A shortcut without a URL is not an error of the run. One that could not
  // be read has been named for that already: the merged walk may read a
  // whole folder before it hands its links on, so that is told by the path.
  void Skipped(const std::string& path) override {
    if (reported_.count(path) != 0) return;
    progress_.Erase();
    PrintToStderr("pindrel-cli: skipped " + Quoted(path) + ": no URL\n");
  }

  bool any() const { return any_; }

 private:
  Progress& progress_;
  bool any_ = false;
  std::unordered_set<std::string> reported_;  // as the walk names them
};

// Passes every call on to `disk`, counting the folders entered and the
// shortcuts read for the progress line.
class CountingDisk : public favorites::Disk {
 public:
  CountingDisk(favorites::Disk& disk, Progress& progress) : disk_(disk), progress_(progress) {}

  std::unique_ptr<favorites::DirSearch> Search(const std::string& pattern,
                                               int attrs) override {
    if (attrs == favorites::kAttrDirectory) ++folders_;
    progress_.Update(folders_, shortcuts_);
    return disk_.Search(pattern, attrs);
  }

  std::string ReadShortcutURL(const std::string& path) override {
    CountShortcut();
    return disk_.ReadShortcutURL(path);
  }

  std::string ReadShortcut(const std::string& path, favorites::FileTimes* times) override {
    CountShortcut();
    return disk_.ReadShortcut(path, times);
  }

  std::optional<favorites::SmallFile> ReadSmallFile(const std::string& path,
                                                    favorites::FileTimes* times) override {
    CountShortcut();
    return disk_.ReadSmallFile(path, times);
  }

  bool Locate(const std::string& path, std::string* real_path) override {
    return disk_.Locate(path, real_path);
  }

  favorites::FileTimes Times(const std::string& path) override { return disk_.Times(path); }

  std::string FolderProblem(const std::string& path) override {
    return disk_.FolderProblem(path);
  }

 private:
  void CountShortcut() {
    ++shortcuts_;
    progress_.Update(folders_, shortcuts_);
  }

  favorites::Disk& disk_;
  Progress& progress_;
  unsigned long folders_ = 0;
  unsigned long shortcuts_ = 0;
};

namespace {

bool ShowsProgress(const Invocation& call, OutputTiming timing) {
  if (!console::IsTerminal(Stream::kErr)) return false;
  // The line shares a terminal badly with output written there meanwhile.
  return timing == OutputTiming::kAtEnd ||
         !(call.to_stdout && console::IsTerminal(Stream::kOut));
}

favorites::LinkOptions LinkOptionsOf(const Options& options, size_t dir_count) {
  favorites::LinkOptions links;
  links.link_files =
      options.all_link_files ? favorites::LinkFiles::kAllKinds : favorites::LinkFiles::kUrl;
  // One folder stays as it is unless told; several are merged.
  links.dedupe = options.dedupe.value_or(dir_count > 1 ? favorites::Dedupe::kFolder
                                                       : favorites::Dedupe::kNone);
  links.match = options.loose ? favorites::UrlMatch::kLoose : favorites::UrlMatch::kExact;
  return links;
}

// Merged trees are separate backups: one inside another would be met twice,
// and the walk, which enters no folder twice, would lose it.
void RefuseNestedFolders(const std::vector<std::string>& dirs, favorites::Disk& disk) {
  std::vector<std::string> real(dirs.size());
  for (size_t i = 0; i < dirs.size(); ++i) disk.Locate(dirs[i], &real[i]);
  for (size_t i = 0; i < dirs.size(); ++i) {
    for (size_t j = 0; j < dirs.size(); ++j) {
      if (i != j && !real[i].empty() && real[j].rfind(real[i], 0) == 0 &&
          (real[j].size() > real[i].size() || i < j)) {
        throw UsageError(Quoted(dirs[j]) +
                         (real[j].size() > real[i].size() ? " lies inside " : " is ") +
                         Quoted(dirs[i]) + ": give each folder once");
      }
    }
  }
}

}  // namespace

FolderWalk::FolderWalk(const Invocation& call, OutputTiming timing)
    : dirs_(call.inputs),
      codepage_(call.options.codepage),
      links_(LinkOptionsOf(call.options, call.inputs.size())),
      progress_(std::make_unique<Progress>(ShowsProgress(call, timing))),
      problems_(std::make_unique<ReadProblemReporter>(*progress_)),
      system_disk_(favorites::MakeSystemDisk(problems_.get())) {
  for (const std::string& dir : dirs_) {
    if (const std::string problem = system_disk_->FolderProblem(dir); !problem.empty()) {
      throw favorites::EInOutError(favorites::kCodeFileNotOpen, "read", dir, problem);
    }
  }
  RefuseNestedFolders(dirs_, *system_disk_);
  counting_disk_ = std::make_unique<CountingDisk>(*system_disk_, *progress_);
  walk_ = std::make_unique<favorites::LinkWalk>(*counting_disk_, links_);
}

FolderWalk::~FolderWalk() = default;

void FolderWalk::ShowProgress(const std::string& line) { progress_->Show(line); }

void FolderWalk::EraseProgress() { progress_->Erase(); }

void FolderWalk::RedrawProgress() { progress_->Redraw(); }

void FolderWalk::StopProgress() { progress_->Stop(); }

favorites::SkippedShortcuts& FolderWalk::skipped() { return *problems_; }

favorites::Disk& FolderWalk::disk() { return *counting_disk_; }

favorites::LinkWalk& FolderWalk::QuietWalk() {
  if (!quiet_walk_) {
    quiet_disk_ = favorites::MakeSystemDisk();
    quiet_walk_ = std::make_unique<favorites::LinkWalk>(*quiet_disk_, links_);
  }
  return *quiet_walk_;
}

const favorites::AnsiCodePage& FolderWalk::CodePage() {
  if (code_page_ == nullptr) {
    // The default code page comes from the C library, which may lack it.
    if (codepage_ != 0) chosen_code_page_ = favorites::AnsiCodePage::Load(codepage_);
    code_page_ = chosen_code_page_ ? &*chosen_code_page_ : &favorites::AnsiCodePage::Default();
  }
  return *code_page_;
}

int FolderWalk::ExitStatus() const { return problems_->any() ? 1 : 0; }

StdoutListing::StdoutListing(const favorites::AnsiCodePage* convert)
    : out_(favorites::SystemOutput(), {64 * 1024, "\n"}), convert_(convert) {
  out_.Rewrite("");
}

void StdoutListing::AppendLine(std::string_view line) {
  if (convert_ != nullptr) {
    out_.WriteLine(convert_->ToUtf8(line));
  } else {
    out_.WriteLine(line);
  }
}

void StdoutListing::Close() { out_.Close(); }

std::string Count(unsigned long n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

void ReportDeadLinks(const Options& options, const favorites::DeadLinks* dead_links,
                     bool say_dropped) {
  if (dead_links == nullptr) return;
  const favorites::DeadLinkTally& tally = dead_links->tally();
  if (tally.decided > 0 && tally.known == 0) {
    PrintToStderr("pindrel-cli: warning: " + Quoted(options.results_file) +
                  " holds no result for any link here; no link was marked, left out or "
                  "archived\n");
    return;
  }
  if (!console::IsTerminal(console::Stream::kErr)) return;
  std::string done;
  switch (options.dead) {
    case favorites::DeadMode::kMark: done = Count(tally.marked, "dead link") + " marked"; break;
    case favorites::DeadMode::kDrop:
      // The export says it with its own counts.
      if (say_dropped) done = Count(tally.dropped, "dead link") + " left out";
      break;
    case favorites::DeadMode::kArchive:
      done = Count(tally.archived, "dead link") + " sent to the archive's copy";
      break;
    case favorites::DeadMode::kKeep: break;
  }
  if (options.moved == favorites::MovedMode::kFollow) {
    if (!done.empty()) done += ", ";
    done += Count(tally.followed, "moved link") + " followed";
  }
  if (done.empty()) return;
  PrintToStderr("pindrel-cli: " + done + "; the results know " + std::to_string(tally.known) +
                " of " + Count(tally.decided, "link") + "\n");
}

// True when `a` and `b` name the same file: the same path, or two paths to
// one existing file. Standard output ("" or "-") is no file.
bool IsSameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty() || b == "-") return false;
  // The program's paths are UTF-8 on every system.
  const std::filesystem::path path_a(std::u8string(a.begin(), a.end()));
  const std::filesystem::path path_b(std::u8string(b.begin(), b.end()));
  std::error_code error;
  if (std::filesystem::equivalent(path_a, path_b, error)) return true;
  return path_a.lexically_normal() == path_b.lexically_normal();
}

std::unique_ptr<favorites::DeadLinks> LoadDeadLinks(const Invocation& call,
                                                    const favorites::AnsiCodePage& code_page) {
  const Options& options = call.options;
  // Writing the page or the bookmarks over the results would lose them.
  if (!options.results_file.empty() && IsSameFile(options.results_file, call.output_file)) {
    throw UsageError(Quoted(call.output_file) +
                     " is the results file: write the output to another file");
  }
  // Without --dead and --moved (or with keep) no results are read: the page
  // and the bookmarks file stay exactly what they are without a check.
  if (options.dead == favorites::DeadMode::kKeep && options.moved == favorites::MovedMode::kKeep) {
    return nullptr;
  }
  // A check makes the file; here it must be there, or a mistyped name
  // would leave every link as it is without a word.
  const std::string& file = options.results_file;
  const favorites::ResultsFile results = favorites::LoadResultsFile(file);
  if (!results.exists) {
    throw favorites::EInOutError(favorites::kCodeFileNotOpen, "read", file, results.reason);
  }
  if (results.bytes.empty()) {
    throw std::runtime_error(Quoted(file) + " holds no results of 'pindrel-cli check'");
  }
  std::unordered_map<std::string, favorites::LinkClass> classes;
  std::unordered_map<std::string, std::string> final_urls;
  for (const auto& [url, stored] : results.results) {
    classes.emplace(url, stored.result.link_class);
    if (stored.result.link_class == favorites::LinkClass::kMoved) {
      final_urls.emplace(url, stored.result.final_url);
    }
  }
  auto dead_links = std::make_unique<favorites::DeadLinks>(options.dead, options.dead_classes,
                                                           classes, code_page);
  dead_links->SetMoved(options.moved, final_urls);
  return dead_links;
}

}  // namespace cli
