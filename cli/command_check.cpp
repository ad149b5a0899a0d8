// pindrel-cli check: fetches every web link of the DIRs once, keeps the
// results in the results file as they come, and prints a line per shortcut
// (or the counts per class) on standard output.

#include <algorithm>
#include <chrono>
#include <memory>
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

// Observes the check: appends each result to the results file (when there
// is one) as it comes, and draws the progress line with the links checked,
// the dead ones and the requests a second. Called on the thread that runs
// the check; `log` and `folders`, whose progress line it draws, are not owned.
class ResultRecordingObserver : public favorites::CheckObserver {
 public:
  ResultRecordingObserver(favorites::ResultsLog* log, favorites::LinkClassSet dead,
                          size_t to_fetch, long long start_ms, FolderWalk& folders)
      : log_(log), dead_(dead), to_fetch_(to_fetch), start_ms_(start_ms),
        folders_(folders) {}

  void Checked(const std::string& url, const LinkResult& result) override {
    if (log_ != nullptr) log_->Append(url, result, NowSeconds());
    ++checked_;
    if (dead_.Has(result.link_class)) ++dead_count_;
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

 private:
  favorites::ResultsLog* log_;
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

void AppendField(std::string_view text, std::string* line) {
  // A field stays one field: tabs and line breaks inside become spaces.
  for (const char c : text) {
    line->push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
  }
}

// Prints, walking the trees again, a line per shortcut (class, status, URL,
// final URL, path) or with --summary the count of each class. Returns how
// many shortcuts the report names in a class of `dead`.
unsigned long PrintReport(const Options& options, const std::vector<std::string>& dirs,
                          favorites::LinkWalk& walk, const favorites::LinkCheck& check,
                          favorites::LinkClassSet dead, const favorites::AnsiCodePage& code_page) {
  favorites::TextFile out(favorites::SystemOutput(), {64 * 1024, "\n"});
  out.Rewrite("");
  std::vector<unsigned long> counts(favorites::kLinkClassCount, 0);
  std::string line;
  const LinkResult skipped;
  std::string text;
  favorites::WalkLinks(dirs, walk, [&](std::string_view relative, const std::string& url) {
    code_page.ToUtf8(url).swap(text);
    const LinkResult* r = check.Find(text);
    if (r == nullptr) r = &skipped;
    ++counts[static_cast<size_t>(r->link_class)];
    if (options.summary) return;
    line.assign(favorites::LinkClassName(r->link_class));
    line.push_back('\t');
    line.append(r->status > 0 ? std::to_string(r->status) : "-");
    line.push_back('\t');
    AppendField(text, &line);
    line.push_back('\t');
    if (r->final_url.empty()) {
      line.push_back('-');
    } else {
      AppendField(r->final_url, &line);
    }
    line.push_back('\t');
    AppendField(console::ShownPath(std::string(relative)), &line);
    out.WriteLine(line);
  });
  if (options.summary) {
    for (int i = 0; i < favorites::kLinkClassCount; ++i) {
      if (counts[static_cast<size_t>(i)] == 0) continue;
      out.WriteLine(std::string(favorites::LinkClassName(static_cast<LinkClass>(i))) + "\t" +
                    std::to_string(counts[static_cast<size_t>(i)]));
    }
  }
  out.Close();
  unsigned long dead_shortcuts = 0;
  for (int i = 0; i < favorites::kLinkClassCount; ++i) {
    if (dead.Has(static_cast<LinkClass>(i))) dead_shortcuts += counts[static_cast<size_t>(i)];
  }
  return dead_shortcuts;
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
  // The report is written only once the check is done and the line gone.
  FolderWalk folders(call, OutputTiming::kAtEnd);
  favorites::CheckSettings settings;
  settings.jobs = options.jobs;
  settings.per_host = options.per_host;
  favorites::LinkCheck check(settings);
  // A URL in bytes of the code page is checked as the pages link it.
  const favorites::AnsiCodePage& code_page = folders.CodePage();
  favorites::WalkLinks(folders.dirs(), folders.walk(), [&](std::string_view, const std::string& url) {
    check.Add(code_page.ToUtf8(url));
  });
  std::unique_ptr<favorites::ResultsLog> log = OpenResults(options, &check);

  favorites::HttpSettings http;
  http.timeout_ms = 1000L * options.timeout_seconds;
  http.connect_timeout_ms = std::min(http.timeout_ms, 10000L);
  http.user_agent = "Pindrel/" PINDREL_VERSION " (link check)";
  http.ca_file = options.ca_file;
  const size_t to_fetch = check.unchecked();
  std::unique_ptr<favorites::HttpClient> client = favorites::MakeHttpClient(http);
  ResultRecordingObserver observer(log.get(), options.dead_classes, to_fetch, client->NowMs(),
                                   folders);
  check.Run(*client, &observer);
  // A local fault, not the links': no report, nothing marked dead. A
  // proxy that cannot be reached comes first: it hides the network.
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
  // The report may share a terminal with the progress line: the line goes
  // for good, and the second walk, quiet, neither draws it nor names again
  // what cannot be read.
  folders.StopProgress();
  if (check.web_links() == 0) {
    PrintToStderr("pindrel-cli: no web link to check" +
                  (log != nullptr ? "; nothing was added to " + Quoted(options.results_file)
                                  : std::string()) +
                  "\n");
  }
  const unsigned long dead = PrintReport(options, folders.dirs(), folders.QuietWalk(), check,
                                         options.dead_classes, code_page);
  const int status = folders.ExitStatus();
  if (status == 0 && options.fail_on_dead && dead > 0) return kExitDeadLinks;
  return status;
}

}  // namespace cli
