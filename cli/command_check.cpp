// pindrel-cli check: fetches every web link of the DIRs once, keeps the
// results in the results file as they come, and prints a line per shortcut
// in the walk's order as soon as it is known (or the counts per class at the
// end) on standard output. An interrupt stops it, keeping both.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "append_file.h"
#include "check_results.h"
#include "command.h"
#include "console.h"
#include "http_client.h"
#include "in_out_error.h"
#include "link_check.h"
#include "link_walk.h"
#include "output_file.h"
#include "text_file.h"

namespace cli {
namespace {

using favorites::LinkClass;
using favorites::LinkResult;

long long NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The shortcuts of the first walk in its order: each one's path (as the
// walk gives it) and URL, kept in blocks of text, so that a tree of 100,000
// shortcuts takes a few MiB and is never copied whole while it grows.
class WalkOrder {
 public:
  void Add(std::string_view path, std::string_view url) {
    const size_t need = 2 * sizeof(uint32_t) + path.size() + url.size();
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < need) {
      blocks_.emplace_back().reserve(std::max(kBlockSize, need));
    }
    std::string& block = blocks_.back();
    starts_.push_back(static_cast<uint64_t>(blocks_.size() - 1) << 32 | block.size());
    Put(path, &block);
    Put(url, &block);
  }

  size_t size() const { return starts_.size(); }
  // The path and the URL of shortcut `i`, valid while this lives.
  std::string_view Path(size_t i) const { return Field(i, false); }
  std::string_view Url(size_t i) const { return Field(i, true); }

 private:
  static constexpr size_t kBlockSize = 256 * 1024;

  static void Put(std::string_view text, std::string* block) {
    const auto size = static_cast<uint32_t>(text.size());
    block->append(reinterpret_cast<const char*>(&size), sizeof size);
    block->append(text);
  }

  std::string_view Field(size_t i, bool second) const {
    const std::string& block = blocks_[starts_[i] >> 32];
    size_t at = starts_[i] & 0xffffffffu;
    uint32_t size = 0;
    std::memcpy(&size, block.data() + at, sizeof size);
    if (second) {
      at += sizeof size + size;
      std::memcpy(&size, block.data() + at, sizeof size);
    }
    return std::string_view(block).substr(at + sizeof size, size);
  }

  std::vector<std::string> blocks_;
  std::vector<uint64_t> starts_;  // block << 32 | offset, one per shortcut
};

void AppendField(std::string_view text, std::string* line) {
  // A field stays one field: tabs and line breaks inside become spaces.
  for (const char c : text) {
    line->push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
  }
}

// The same, "-" for an empty field.
void AppendFieldOrDash(std::string_view text, std::string* line) {
  if (text.empty()) {
    line->push_back('-');
  } else {
    AppendField(text, line);
  }
}

// The report on standard output, printed as results come: a line per
// shortcut (class, status, reason, URL, final URL, path) in the walk's
// order, each as soon as it and every line before it are known, so that a
// run cut short keeps what it printed; with --summary the count of each
// class at the end. On a terminal the progress line goes while lines are
// printed and comes back after. Owns the writer of standard output; `order`,
// `check` and `folders` are not owned. The check's thread only.
class Report {
 public:
  Report(const Options& options, const WalkOrder& order, const favorites::LinkCheck& check,
         FolderWalk& folders)
      : summary_(options.summary),
        order_(order),
        check_(check),
        folders_(folders),
        out_(favorites::SystemOutput(), {64 * 1024, "\n"}),
        counts_(favorites::kLinkClassCount, 0),
        erase_progress_(console::IsTerminal(console::Stream::kOut)) {
    out_.Rewrite("");
  }

  // Prints the lines known now, from the first one not printed on, up to
  // the first whose URL has no result told yet (see LinkCheck::Told).
  // Throws EInOutError.
  void PrintKnown() { Advance(false); }

  // Prints every line left, a URL without a result as skipped, or with
  // --summary the count of each class, and closes standard output. Returns
  // how many shortcuts the report names in a class of `dead`. Throws
  // EInOutError.
  unsigned long Finish(favorites::LinkClassSet dead) {
    Advance(true);
    if (summary_) {
      for (int i = 0; i < favorites::kLinkClassCount; ++i) {
        if (counts_[static_cast<size_t>(i)] == 0) continue;
        out_.WriteLine(std::string(favorites::LinkClassName(static_cast<LinkClass>(i))) + "\t" +
                       std::to_string(counts_[static_cast<size_t>(i)]));
      }
    }
    out_.Close();
    unsigned long dead_shortcuts = 0;
    for (int i = 0; i < favorites::kLinkClassCount; ++i) {
      if (dead.Has(static_cast<LinkClass>(i))) dead_shortcuts += counts_[static_cast<size_t>(i)];
    }
    return dead_shortcuts;
  }

  // Closes standard output after the lines printed so far: a run cut short
  // prints no counts. Throws EInOutError.
  void Close() { out_.Close(); }

 private:
  void Advance(bool to_the_end) {
    const LinkResult skipped;
    bool erased = false;
    for (; next_ < order_.size(); ++next_) {
      const LinkResult* r =
          to_the_end ? check_.Find(order_.Url(next_)) : check_.Told(order_.Url(next_));
      if (r == nullptr) {
        if (!to_the_end) break;
        r = &skipped;
      }
      ++counts_[static_cast<size_t>(r->link_class)];
      if (summary_) continue;
      if (erase_progress_ && !erased) {
        folders_.EraseProgress();
        erased = true;
      }
      line_.assign(favorites::LinkClassName(r->link_class));
      line_.push_back('\t');
      line_.append(r->status > 0 ? std::to_string(r->status) : "-");
      line_.push_back('\t');
      AppendFieldOrDash(r->reason, &line_);
      line_.push_back('\t');
      AppendField(order_.Url(next_), &line_);
      line_.push_back('\t');
      AppendFieldOrDash(r->final_url, &line_);
      line_.push_back('\t');
      AppendField(console::ShownPath(std::string(order_.Path(next_))), &line_);
      out_.WriteLine(line_);
      wrote_ = true;
    }
    // What was printed reaches a reader now, not at the end of the run.
    if (wrote_ && !to_the_end) {
      out_.Flush();
      wrote_ = false;
    }
    if (erased) folders_.RedrawProgress();
  }

  bool summary_;
  const WalkOrder& order_;
  const favorites::LinkCheck& check_;
  FolderWalk& folders_;
  favorites::TextFile out_;
  std::vector<unsigned long> counts_;
  bool erase_progress_;  // standard output shares the terminal
  size_t next_ = 0;      // the first shortcut not printed
  bool wrote_ = false;   // lines not flushed yet
  std::string line_;
};

// Observes the check: appends each result to the results file (when there
// is one) as it comes, prints the report's lines that it makes known, draws
// the progress line with the links checked, the dead ones and the requests
// a second, and stops the check on an interrupt. Called on the thread that
// runs the check; `log`, `report` and `folders`, whose progress line it
// draws, are not owned.
class ResultRecordingObserver : public favorites::CheckObserver {
 public:
  ResultRecordingObserver(favorites::ResultsLog* log, Report& report,
                          favorites::LinkClassSet dead, size_t to_fetch, long long start_ms,
                          FolderWalk& folders)
      : log_(log), report_(report), dead_(dead), to_fetch_(to_fetch), start_ms_(start_ms),
        folders_(folders) {}

  void Checked(const std::string& url, const LinkResult& result) override {
    if (log_ != nullptr) log_->Append(url, result, NowSeconds());
    ++checked_;
    if (dead_.Has(result.link_class)) ++dead_count_;
    report_.PrintKnown();
  }

  void Answered(unsigned long requests) override {
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count() - start_ms_;
    const long long per_second = ms > 0 ? static_cast<long long>(requests) * 1000 / ms : 0;
    folders_.ShowProgress(std::to_string(checked_) + " of " + std::to_string(to_fetch_) +
                          " checked, " + std::to_string(dead_count_) + " dead, " +
                          std::to_string(per_second) + " requests/s");
  }

  bool StopRequested() override { return console::Interrupted(); }

 private:
  favorites::ResultsLog* log_;
  Report& report_;
  favorites::LinkClassSet dead_;
  size_t to_fetch_;
  long long start_ms_;
  FolderWalk& folders_;
  size_t checked_ = 0, dead_count_ = 0;
};

// Hands `check` the settled results of the results file that are younger
// than --max-age days (see MayReuse), and returns the log that appends new
// ones to it; nullptr without --results. Throws EInOutError when the file
// exists but cannot be read, ResultsFileError when it is not a results file.
std::unique_ptr<favorites::ResultsLog> OpenResults(const Options& options,
                                                   favorites::LinkCheck* check) {
  if (options.results_file.empty()) return nullptr;
  const favorites::ResultsFile file = favorites::LoadResultsFile(options.results_file);
  const long long now = NowSeconds();
  for (const auto& [url, stored] : file.results) {
    if (favorites::MayReuse(stored, now, options.max_age_days)) check->Reuse(url, stored.result);
  }
  return std::make_unique<favorites::ResultsLog>(options.results_file, file.bytes);
}

}  // namespace

int RunCheck(const Invocation& call) {
  const Options& options = call.options;
  // A local fault stops the check before it starts, rather than making
  // every https link "tls" for a week.
  if (!options.ca_file.empty()) {
    const std::string problem = favorites::CertificateFileProblem(options.ca_file);
    if (!problem.empty()) {
      PrintToStderr("pindrel-cli: cannot use the certificates of " + Quoted(options.ca_file) +
                    ": " + problem + "\n");
      return 1;
    }
  }
  // The report's lines share the terminal with the progress line: they are
  // printed with the line taken away, and the line drawn again after.
  FolderWalk folders(call, OutputTiming::kAtEnd);
  favorites::CheckSettings settings;
  settings.jobs = options.jobs;
  settings.per_host = options.per_host;
  favorites::LinkCheck check(settings);
  WalkOrder order;
  // A URL in bytes of the code page is checked, and printed, as the pages
  // link it.
  const favorites::AnsiCodePage& code_page = folders.CodePage();
  favorites::WalkLinks(folders.dirs(), folders.walk(),
                       [&](std::string_view relative, const std::string& url) {
                         const std::string text = code_page.ToUtf8(url);
                         check.Add(text);
                         order.Add(relative, text);
                       });
  std::unique_ptr<favorites::ResultsLog> log = OpenResults(options, &check);

  favorites::HttpSettings http;
  http.timeout_ms = 1000L * options.timeout_seconds;
  http.connect_timeout_ms = std::min(http.timeout_ms, 10000L);
  http.user_agent = "Pindrel/" PINDREL_VERSION " (link check)";
  http.ca_file = options.ca_file;
  const size_t to_fetch = check.unchecked();
  std::unique_ptr<favorites::HttpClient> client = favorites::MakeHttpClient(http);
  // A fetched link's line waits until the check tells its result, which it
  // holds back while it has seen no sign of a network (and a name the
  // resolver denies while no public host answered): a run without a
  // network prints nothing. The lines known from the start (reused,
  // skipped) come out with the first result told.
  Report report(options, order, check, folders);
  ResultRecordingObserver observer(log.get(), report, options.dead_classes, to_fetch,
                                   client->NowMs(), folders);
  // From here an interrupt stops the check instead of the program: what was
  // printed and recorded stays, and the message says how to go on.
  console::CatchInterrupts();
  check.Run(*client, &observer);
  if (check.stopped()) {
    report.PrintKnown();
    report.Close();
    if (log != nullptr) log->Finish();
    folders.StopProgress();
    PrintToStderr("pindrel-cli: interrupted; " +
                  (log != nullptr ? "run the same command again to go on from " +
                                        Quoted(options.results_file)
                                  : std::string("add --results=FILE to keep results across runs")) +
                  "\n");
    return console::InterruptedExitStatus();
  }
  // A local fault, not the links': no more of the report (the lines told
  // before stand), nothing marked dead. A proxy that cannot be reached
  // comes first: it hides the network.
  if (check.ProxyUnreachable()) {
    folders.EraseProgress();
    PrintToStderr("pindrel-cli: cannot reach the proxy " + Quoted(check.proxy()) + ": " +
                  check.proxy_error() + "\n");
    return 1;
  }
  if (check.Offline()) {
    folders.EraseProgress();
    PrintToStderr("pindrel-cli: no network: no link could be reached; nothing was marked dead\n");
    return 1;
  }
  if (check.NoInternet()) {
    folders.EraseProgress();
    PrintToStderr("pindrel-cli: no internet: only local hosts answered; nothing was marked dead\n");
    return 1;
  }
  if (log != nullptr) log->Finish();
  folders.StopProgress();
  if (check.web_links() == 0) {
    PrintToStderr("pindrel-cli: no web link to check" +
                  (log != nullptr ? "; nothing was added to " + Quoted(options.results_file)
                                  : std::string()) +
                  "\n");
  }
  const unsigned long dead = report.Finish(options.dead_classes);
  const int status = folders.ExitStatus();
  if (status == 0 && options.fail_on_dead && dead > 0) return kExitDeadLinks;
  return status;
}

}  // namespace cli
