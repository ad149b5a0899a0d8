/*
 * Walks the favorites trees twice: once to gather the URLs to check, and again to print a result
 * for each link in the order of the walk. Between the walks, results from an earlier run stand in
 * for fetches where they are recent enough, and the rest are fetched while an observer appends
 * them to the results file and feeds the progress line. The check object carries the results from
 * one walk to the other. A separate loader turns a finished results file into the table of link
 * classes by which dead links are decided.
 */
#include "check_command.h"

#include <chrono>
#include <stdexcept>
#include <unordered_map>

#include "append_file.h"
#include "check_results.h"
#include "console.h"
#include "http_client.h"
#include "in_out_error.h"
#include "link_walk.h"
#include "output_file.h"
#include "text_file.h"

namespace check_command {
namespace {

using favorites::LinkClass;
using favorites::LinkResult;

// Wall-clock time, because the stamps are stored in the results file and compared in later runs; a
// steady clock would mean nothing there.
long long NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Appends each result as it comes, and keeps the progress line going.
class Recorder : public favorites::CheckObserver {
 public:
  Recorder(favorites::ResultsLog* log, favorites::LinkClassSet dead,
           size_t to_fetch, long long start_ms,
           const std::function<void(const std::string&)>& progress)
      : log_(log), dead_(dead), to_fetch_(to_fetch), start_ms_(start_ms),
        progress_(progress) {}

  void Checked(const std::string& url, const LinkResult& result) override {
    if (log_ != nullptr) log_->Append(url, result, NowSeconds());
    ++checked_;
    if (dead_.Has(result.link_class)) ++dead_count_;
  }

  void Answered(unsigned long requests) override {
    // Steady time, so a change of the system clock cannot bend the rate. start_ms_ must be
    // milliseconds of the same clock.
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count() - start_ms_;
    // Average since the start, rounded down: 50 requests in 2000 ms give 25. The test avoids
    // dividing by zero within the first millisecond.
    const long long per_second = ms > 0 ? static_cast<long long>(requests) * 1000 / ms : 0;
    progress_(std::to_string(checked_) + " of " + std::to_string(to_fetch_) +
              " checked, " + std::to_string(dead_count_) + " dead, " +
              std::to_string(per_second) + " requests/s");
  }

 private:
  // Not owned; null when no results file was named.
  favorites::ResultsLog* log_;
  favorites::LinkClassSet dead_;
  size_t to_fetch_;
  long long start_ms_;
  // A reference, so the caller's function must outlive the recorder.
  const std::function<void(const std::string&)>& progress_;
  size_t checked_ = 0, dead_count_ = 0;
};

void AppendField(std::string_view text, std::string* line) {
  // A field stays one field: tabs and line breaks inside become spaces.
  for (const char c : text) {
    // One space per character: a CR LF pair becomes two spaces.
    line->push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
  }
}

}  // namespace

int RunCheck(const CheckOptions& options, favorites::LinkWalk& walk,
             favorites::LinkWalk& quiet_walk,
             const std::function<void(const std::string&)>& progress,
             const std::function<void()>& progress_ends,
             const std::function<void(const std::string&)>& say) {
  favorites::CheckSettings settings;
  settings.jobs = options.jobs;
  settings.per_host = options.per_host;
  favorites::LinkCheck check(settings);
  favorites::WalkLinks(options.dirs, walk,
                       [&](std::string_view, const std::string& url) { check.Add(url); });

  std::string existing;
  std::unique_ptr<favorites::ResultsLog> log;
  if (!options.results_file.empty()) {
    std::string reason;
    // Only a failed read stops the run. Any other status goes on, so a first run can start without
    // the file.
    if (favorites::ReadWholeFile(options.results_file, &existing, &reason) ==
        favorites::ReadStatus::kFailed) {
      throw favorites::EInOutError(favorites::kCodeFileNotOpen, "read",
                                   options.results_file, reason);
    }
    // Younger than --max-age days: with 0, nothing is.
    const long long now = NowSeconds();
    for (const auto& [url, stored] : favorites::ParseResults(existing)) {
      // With 7 days the limit is 604800 seconds; a result exactly that old is fetched again.
      if (now - stored.checked < 86400LL * options.max_age_days) {
        check.Reuse(url, stored.result);
      }
    }
    log = std::make_unique<favorites::ResultsLog>(options.results_file, existing);
    existing = {};
  }

  favorites::HttpSettings http;
  http.timeout_ms = 1000L * options.timeout_seconds;
  // Connecting gets at most 10 seconds of the whole: a timeout of 20 gives 10, one of 5 gives 5.
  http.connect_timeout_ms = std::min(http.timeout_ms, 10000L);
  http.user_agent = options.user_agent;
  http.ca_file = options.ca_file;
  // Taken after the reuse above and before Run, so the progress total is what this run has to
  // fetch.
  const size_t to_fetch = check.unchecked();
  std::unique_ptr<favorites::HttpClient> client = favorites::MakeHttpClient(http);
  Recorder recorder(log.get(), options.dead_classes, to_fetch,
                    client->NowMs(), progress);
  check.Run(*client, &recorder);
  // Leaves before standard output is opened, so no listing is printed.
  if (check.Offline()) {
    say("pindrel-cli: no network: no link could be reached; nothing was marked dead\n");
    return 1;
  }

  // The output may share a terminal with the progress line: the line goes
  // for good, and the second walk, quiet, neither draws it nor tells again
  // what cannot be read.
  progress_ends();
  favorites::TextFile out(favorites::SystemOutput(), {64 * 1024, "\n"});
  out.Rewrite("");
  std::vector<unsigned long> counts(favorites::kLinkClassCount, 0);
  std::string line;
  const LinkResult skipped;
  favorites::WalkLinks(options.dirs, quiet_walk, [&](std::string_view relative,
                                             const std::string& url) {
    const LinkResult* r = check.Find(url);
    // A link without a result, such as one added to the tree between the walks, still gets its
    // line and its count.
    if (r == nullptr) r = &skipped;
    // The class value is the index, so every class must lie below kLinkClassCount.
    ++counts[static_cast<size_t>(r->link_class)];
    if (options.summary) return;
    line.assign(favorites::LinkClassName(r->link_class));
    line.push_back('\t');
    line.append(r->status > 0 ? std::to_string(r->status) : "-");
    line.push_back('\t');
    AppendField(url, &line);
    line.push_back('\t');
    // A dash keeps the column filled, so each line has five fields.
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
      // Classes without links are left out of the summary.
      if (counts[static_cast<size_t>(i)] == 0) continue;
      out.WriteLine(std::string(favorites::LinkClassName(static_cast<LinkClass>(i))) +
                    "\t" + std::to_string(counts[static_cast<size_t>(i)]));
    }
  }
  // Closed before returning, so that status 0 follows the last buffered lines.
  out.Close();
  return 0;
}

std::unique_ptr<favorites::DeadLinks> LoadDeadLinks(
    favorites::DeadMode mode, favorites::LinkClassSet dead_classes,
    const std::string& results_file) {
  // A check makes the file; here it must be there, or a mistyped name
  // would leave every link as it is without a word.
  std::string bytes, reason;
  if (favorites::ReadWholeFile(results_file, &bytes, &reason) != favorites::ReadStatus::kRead) {
    throw favorites::EInOutError(favorites::kCodeFileNotOpen, "read", results_file, reason);
  }
  const auto results = favorites::ParseResults(bytes);
  // A file with the header but no results passes and marks nothing dead; rfind from position 0
  // tests only the beginning.
  if (results.empty() && bytes.rfind(favorites::kResultsHeader, 0) != 0) {
    throw std::runtime_error("'" + results_file +
                             "' holds no results of 'pindrel-cli check'");
  }
  std::unordered_map<std::string, LinkClass> classes;
  for (const auto& [url, stored] : results) {
    // emplace keeps the first class if a URL comes twice.
    classes.emplace(url, stored.result.link_class);
  }
  return std::make_unique<favorites::DeadLinks>(mode, dead_classes, std::move(classes));
}

}  // namespace check_command
