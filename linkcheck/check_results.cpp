/*
 * Writes link results as tab-separated lines and reads them back, with rules that keep a damaged
 * or foreign file from being taken for good data. A line goes out through FormatResultLine and
 * comes in through ParseResultLine, which undo each other's escaping and must agree on the file's
 * version. LoadResultsFile checks the header and the line lengths before it parses; ReadResults
 * parses straight away. The bytes that LoadResultsFile returns are what a ResultsLog needs at its
 * start, since they decide both the version of the new lines and what has to precede the first
 * one.
 */
#include "check_results.h"

#include <charconv>

#include "append_file.h"
#include "civil_time.h"
#include "in_out_error.h"
#include "web_url.h"

namespace favorites {
namespace {

// Adds to `out` without clearing it. Because tabs and LFs inside the text are escaped, the raw
// ones in a line can only be separators; escaping the backslash too is what makes the result
// reversible.
void AppendEscaped(std::string_view text, std::string* out) {
  for (const char c : text) {
    switch (c) {
      case '\\': out->append("\\\\"); break;
      case '\t': out->append("\\t"); break;
      case '\r': out->append("\\r"); break;
      case '\n': out->append("\\n"); break;
      default: out->push_back(c);
    }
  }
}

// Strict on purpose: an unknown escape or a lone backslash at the end fails the whole field.
// kCutLineEnd relies on this, as a field cut to `a` then reads `a#\` and fails. On failure `out`
// keeps the part decoded so far.
bool Unescape(std::string_view text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out->push_back(text[i]);
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': out->push_back('\\'); break;
      case 't': out->push_back('\t'); break;
      case 'r': out->push_back('\r'); break;
      case 'n': out->push_back('\n'); break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

// A result of 2 does not prove that the bytes are a results file, as anything without the old
// header gets it. LoadResultsFile therefore compares the header itself.
int ResultsVersionOf(std::string_view bytes) {
  return bytes.substr(0, kResultsHeaderV1.size()) == kResultsHeaderV1 ? 1 : kResultsVersion;
}

std::string FormatResultLine(std::string_view url, const LinkResult& result,
                             long long checked, int version) {
  std::string line = IsoUtc(checked);
  line.push_back('\t');
  line.append(LinkClassName(result.link_class));
  line.push_back('\t');
  // Zero or less means that there was no HTTP status. ParseResultLine takes numbers from 100 to
  // 999 only, so another positive status would not read back.
  line.append(result.status > 0 ? std::to_string(result.status) : "-");
  line.push_back('\t');
  AppendEscaped(url, &line);
  line.push_back('\t');
  if (result.final_url.empty()) {
    line.push_back('-');
  } else {
    AppendEscaped(result.final_url, &line);
  }
  if (version >= 2) {
    line.push_back('\t');
    if (result.reason.empty()) {
      line.push_back('-');
    } else {
      AppendEscaped(result.reason, &line);
    }
  }
  line.push_back('\n');
  return line;
}

bool ParseResultLine(std::string_view line, std::string* url,
                     StoredResult* stored, int version) {
  const int fields = version >= 2 ? 6 : 5;
  std::string_view field[6];
  for (int i = 0; i < fields; ++i) {
    const size_t tab = line.find('\t');
    // A tab must be missing exactly at the last field, so one test refuses both too few and too
    // many fields. With version 1, a sixth field shows up as a tab still present at i = 4.
    if ((tab == std::string_view::npos) != (i == fields - 1)) return false;
    field[i] = line.substr(0, tab);
    if (i < fields - 1) line.remove_prefix(tab + 1);
  }
  const std::optional<long long> checked = ParseIsoUtc(field[0]);
  const std::optional<LinkClass> link_class = ParseLinkClass(field[1]);
  if (!checked || !link_class || field[3].empty()) return false;
  int status = 0;
  if (field[2] != "-") {
    const auto [end, error] =
        std::from_chars(field[2].data(), field[2].data() + field[2].size(), status);
    // The whole field must be used up: "404x" stops at the x and is refused, and "40" falls below
    // the range.
    if (error != std::errc() || end != field[2].data() + field[2].size() ||
        status < 100 || status > 999) {
      return false;
    }
  }
  // From here on `url` may be changed even when the line is refused, while `stored` is written
  // only after the last check has passed.
  if (!Unescape(field[3], url)) return false;
  std::string final_url;
  if (field[4] != "-" && !Unescape(field[4], &final_url)) return false;
  std::string reason;
  // A field cut short ends in a lone "\" once closed: see kCutLineEnd.
  if (fields == 6 && field[5] != "-" && !Unescape(field[5], &reason)) return false;
  stored->checked = *checked;
  stored->result.link_class = *link_class;
  stored->result.status = status;
  stored->result.final_url = std::move(final_url);
  stored->result.reason = OneLineReason(reason);
  return true;
}

std::unordered_map<std::string, StoredResult> ParseResults(std::string_view bytes) {
  std::unordered_map<std::string, StoredResult> results;
  const int version = ResultsVersionOf(bytes);
  std::string url;
  // Reused from line to line, even after it was moved from: ParseResultLine sets each of its
  // fields when it succeeds.
  StoredResult stored;
  for (;;) {
    const size_t lf = bytes.find('\n');
    if (lf == std::string_view::npos) break;  // a cut line, or the end
    const std::string_view line = bytes.substr(0, lf);
    bytes.remove_prefix(lf + 1);
    if (line.empty() || line.front() == '#') continue;
    // Keyed as a check keys them, so that an older spelling of a URL (a
    // file from before URLs were made as browsers make them) never stands
    // beside a newer line of the same URL: the last line wins.
    if (ParseResultLine(line, &url, &stored, version)) results[CheckKey(url)] = std::move(stored);
  }
  return results;
}

std::unordered_map<std::string, StoredResult> ReadResults(const std::string& path) {
  std::string bytes, reason;
  // Only kFailed throws, so a missing file yields an empty map.
  if (ReadWholeFile(path, &bytes, &reason) == ReadStatus::kFailed) {
    throw EInOutError(kCodeFileNotOpen, "read", path, reason);
  }
  return ParseResults(bytes);
}

ResultsFile LoadResultsFile(const std::string& path) {
  ResultsFile file;
  std::string reason;
  // The header first, and no more, so that a file that is none is never
  // read whole. The current header is the longer one.
  static_assert(kResultsHeader.size() >= kResultsHeaderV1.size());
  ReadStatus status = ReadWholeFile(path, &file.bytes, &reason, kResultsHeader.size());
  if (status == ReadStatus::kMissing) {
    file.reason = reason;
    return file;
  }
  if (status == ReadStatus::kFailed) throw EInOutError(kCodeFileNotOpen, "read", path, reason);
  file.exists = true;
  // An empty file counts as existing and as a new file of the current version, so it is exempt
  // from the header check.
  if (file.bytes.empty()) return file;
  file.version = ResultsVersionOf(file.bytes);
  if (file.bytes.substr(0, file.version == 1 ? kResultsHeaderV1.size() : kResultsHeader.size()) !=
      (file.version == 1 ? kResultsHeaderV1 : kResultsHeader)) {
    throw ResultsFileError("'" + path + "' is not a results file of 'pindrel-cli check' " +
                           "(its first line is not \"" +
                           std::string(kResultsHeader.substr(0, kResultsHeader.size() - 1)) +
                           "\")");
  }
  // The file was there a moment ago, so here even kMissing is an error.
  status = ReadWholeFile(path, &file.bytes, &reason);
  if (status != ReadStatus::kRead) throw EInOutError(kCodeFileNotOpen, "read", path, reason);
  std::string_view rest = file.bytes;
  for (size_t line = 1; !rest.empty(); ++line) {
    const size_t lf = rest.find('\n');
    // The LF is not counted, and a last line without one is measured as well.
    const size_t length = lf == std::string_view::npos ? rest.size() : lf;
    if (length > kMaxResultLine) {
      throw ResultsFileError("'" + path + "' line " + std::to_string(line) +
                             ": longer than " + std::to_string(kMaxResultLine) +
                             " bytes, which no result is");
    }
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
  }
  file.results = ParseResults(file.bytes);
  return file;
}

bool MayReuse(const StoredResult& stored, long long now, int max_age_days) {
  switch (stored.result.link_class) {
    case LinkClass::kError:
    case LinkClass::kUnreachable:
    case LinkClass::kTimeout:
    case LinkClass::kTls:
      return false;
    default:
      break;
  }
  if (stored.result.status == 429 || stored.result.status == 503) return false;
  if (stored.checked > now) return false;
  // Strictly less: with 7 days the limit is 604800 seconds, and an answer exactly that old is
  // asked again. The long long factor keeps the product from overflowing an int.
  return now - stored.checked < 86400LL * max_age_days;
}

ResultsLog::ResultsLog(const std::string& path, std::string_view existing)
    : path_(path),
      lead_(existing.empty()             ? kResultsHeader
            : existing.back() != '\n'   ? kCutLineEnd
                                        : std::string_view()),
      version_(ResultsVersionOf(existing)) {}

void ResultsLog::Finish() {
  // The lead equals the header only if `existing` was empty. A file with a cut last line is left
  // alone here; the next Append closes it.
  if (file_ != nullptr || lead_ != kResultsHeader) return;
  file_ = std::make_unique<AppendFile>(path_);
  file_->Append(lead_);
}

void ResultsLog::Append(std::string_view url, const LinkResult& result,
                        long long checked) {
  line_ = FormatResultLine(url, result, checked, version_);
  if (file_ == nullptr) {
    file_ = std::make_unique<AppendFile>(path_);
    // The lead goes in front of the first line, so that both leave in a single Append of the file.
    // Later calls find `file_` set and write their line alone.
    line_.insert(0, lead_);
  }
  file_->Append(line_);
}

}  // namespace favorites
