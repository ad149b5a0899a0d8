// The results file of the link check: one line per fetched URL, appended as
// results come, read back to resume a check and to mark dead links.
//
// The format, UTF-8 or the URL's own bytes, LF line ends:
//   # pindrel-cli check results 2: ...          (kResultsHeader)
//   # any line that starts with "#" is a comment
//   TIME <TAB> CLASS <TAB> STATUS <TAB> URL <TAB> FINAL-URL <TAB> REASON <LF>
// TIME is when the URL was checked, "2026-12-15T19:37:13Z" (UTC); CLASS is
// one of the class words (see link_check.h); STATUS the last HTTP status or
// "-"; FINAL-URL where redirects led or "-"; REASON why a failure failed
// (see LinkResult::reason) or "-". In the URLs and the reason "\" is written
// "\\", a tab "\t", a CR "\r" and an LF "\n". A line counts only when it is
// whole, with its LF, and has these six fields: a line cut short by a crash
// is ignored, and a writer that finds one at the end closes it with "#\"
// (see kCutLineEnd) and starts on a line of its own. Where a URL has several
// lines, the last one counts.
//
// The first version of the file (kResultsHeaderV1) has no REASON: its lines
// end after FINAL-URL. Such a file is still read, and a check appends lines
// of that version to it, without their reasons, so that no file ever
// mixes the two; a new file is always of the current version.
#ifndef PINDREL_LINKCHECK_CHECK_RESULTS_H_
#define PINDREL_LINKCHECK_CHECK_RESULTS_H_

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "append_file.h"
#include "link_class.h"

namespace favorites {

struct StoredResult {
  LinkResult result;
  long long checked = 0;  // seconds since 1970
};

// The first line of a results file of the current version, and of the first.
inline constexpr std::string_view kResultsHeader =
    "# pindrel-cli check results 2: time, class, status, URL, final URL, reason\n";
inline constexpr std::string_view kResultsHeaderV1 =
    "# pindrel-cli check results: time, class, status, URL, final URL\n";
inline constexpr int kResultsVersion = 2;

// The version of the results file whose bytes are `bytes`: 1 when it
// starts with kResultsHeaderV1, else kResultsVersion (a new file too).
int ResultsVersionOf(std::string_view bytes);

// What a writer puts after a line that a crash cut short, before its own
// first line: "#" and a lone "\", so that the cut line, whole now, can never
// read as a record. Where the cut fell inside the final URL, that field now
// ends in an escape that is cut or unknown; anywhere else the line lacks a
// field.
inline constexpr std::string_view kCutLineEnd = "#\\\n";

// One result as a line of a file of `version`, with its LF.
std::string FormatResultLine(std::string_view url, const LinkResult& result,
                             long long checked, int version = kResultsVersion);
// A line of a file of `version`, without its LF, back into its parts; false
// when it is no result.
bool ParseResultLine(std::string_view line, std::string* url,
                     StoredResult* stored, int version = kResultsVersion);

// Every result of a results file's bytes, by URL as a check keys it
// (CheckKey), the last line of a URL winning, whatever its spelling; a last line without its LF is left out. The lines are read as
// the version that the first line names (see ResultsVersionOf).
std::unordered_map<std::string, StoredResult> ParseResults(std::string_view bytes);

// The results file at `path`, read whole: every result it holds. Throws
// EInOutError (operation "read") when it exists but cannot be read.
std::unordered_map<std::string, StoredResult> ReadResults(const std::string& path);

// A line longer than this is no result: no URL is that long.
inline constexpr size_t kMaxResultLine = 64 * 1024;

// A file that is not a results file, or breaks its limits. The message
// names the file, and the line where there is one.
class ResultsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A results file as read by a check or a writer.
struct ResultsFile {
  bool exists = false;  // false: there is no file (bytes empty then)
  std::string reason;   // without a file: the system's words for why
  std::string bytes;
  int version = kResultsVersion;  // of the file, or of a new one
  std::unordered_map<std::string, StoredResult> results;
};

// Reads the results file at `path` and checks that it is one: a file that
// is not empty must start with kResultsHeader (or kResultsHeaderV1, the
// first version's), so that no other file is
// ever taken for results or appended to, and no line may be longer than
// kMaxResultLine. Only the header's length is read of a file that lacks it,
// so that a device that never ends is refused at once. Throws EInOutError
// (operation "read") when it exists but cannot be read, ResultsFileError
// when it is not a results file or breaks a limit.
ResultsFile LoadResultsFile(const std::string& path);

// Whether `stored` may stand for a new check at `now` (seconds since 1970)
// instead of asking again: its answer is settled (not error, unreachable,
// timeout or tls, nor a 429 or 503, which say "later"), it is not dated
// after `now` (a clock that was wrong), and it is younger than
// `max_age_days` days (with 0, none is).
bool MayReuse(const StoredResult& stored, long long now, int max_age_days);

// A results file appended to. The file is opened (or created) at the
// first result, so that a check that records nothing leaves no file. Owns
// the open file; not thread-safe (the check's one thread records).
class ResultsLog {
 public:
  // `existing` is the file's content as read before: a new file gets the
  // comment line first, one that ends in a cut line kCutLineEnd. Lines are
  // written in the version of `existing` (see ResultsVersionOf).
  ResultsLog(const std::string& path, std::string_view existing);
  // Appends one result's line in one write. Throws EInOutError.
  void Append(std::string_view url, const LinkResult& result, long long checked);
  // Leaves a file behind also when nothing was appended: a file that did not
  // exist, or was empty, gets its first line alone, so that a writer finds
  // it. Throws EInOutError.
  void Finish();

 private:
  std::string path_;
  std::string lead_;  // what goes before the first result
  int version_;
  std::unique_ptr<AppendFile> file_;
  std::string line_;
};

}  // namespace favorites

#endif  // PINDREL_LINKCHECK_CHECK_RESULTS_H_
