/*
 * Pins down the results format from single lines up to whole files. The line tests format and
 * parse in memory; the log tests write real files in a temporary directory, let a ResultsLog
 * continue them, and read them back with ParseResults or LoadResultsFile. Crashes are imitated by
 * cutting a formatted line at successive lengths, which shows that a partial record is not
 * mistaken for a result. The remaining tests cover which files are accepted, and which stored
 * answers may replace a new check.
 */
#include "check_results.h"

#include <gtest/gtest.h>

#include "in_out_error.h"
#include "testing.h"

namespace favorites {
namespace {

using pindrel_testing::ReadFile;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;

// The fixed time behind the literal timestamps below; changing one means changing the others.
constexpr long long kTime = 1797364633;  // 2026-12-15T19:57:13Z

// Runs each link class through both versions, with a URL that holds all four escaped characters,
// and a "#" that must not turn the line into a comment.
TEST(ResultLine, RoundTripsEveryClassAndAwkwardUrlsInBothVersions) {
  const std::string kAwkward = "http://a.test/x\ty\\z\r\n#";
  for (const int version : {1, 2}) {
    for (int i = 0; i < kLinkClassCount; ++i) {
      // The different remainders mix filled and empty fields: i = 0 has no status but a final URL
      // and a reason, i = 1 has status 301 and neither, and i = 3 has status 301 and a final URL.
      const LinkResult r{static_cast<LinkClass>(i), i % 2 ? 301 : 0,
                         i % 3 ? "" : "https://b.test/\t", i % 4 ? "" : "a \\ b\tc"};
      const std::string line = FormatResultLine(kAwkward, r, kTime, version);
      ASSERT_EQ(line.back(), '\n');
      // One line, five fields, six from the second version on.
      EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
      // Tabs inside the URL, the final URL and the reason are escaped, so the raw tabs counted
      // here are the separators alone.
      EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), version == 1 ? 4 : 5) << line;
      std::string url;
      StoredResult back;
      const std::string_view whole = std::string_view(line).substr(0, line.size() - 1);
      ASSERT_TRUE(ParseResultLine(whole, &url, &back, version)) << line;
      // 3 - version is the other version, whose field count does not fit. That is noticed before
      // anything is written, so `url` and `back` still hold the values of the good parse for the
      // checks that follow.
      EXPECT_FALSE(ParseResultLine(whole, &url, &back, 3 - version)) << line;
      EXPECT_EQ(url, kAwkward);
      EXPECT_EQ(back.checked, kTime);
      EXPECT_EQ(back.result.link_class, r.link_class);
      EXPECT_EQ(back.result.status, r.status);
      EXPECT_EQ(back.result.final_url, r.final_url);
      // A reason read back is one line: its tab is a space.
      EXPECT_EQ(back.result.reason, version == 1 || i % 4 ? "" : "a \\ b c") << line;
    }
  }
  // Literal lines fix the format on disk. A round trip alone would still pass if writer and reader
  // changed in the same way, and existing files would then no longer be readable.
  EXPECT_EQ(FormatResultLine("http://a.test/", LinkResult{LinkClass::kGone, 404, "", ""}, kTime),
            "2026-12-15T19:57:13Z\tgone\t404\thttp://a.test/\t-\t-\n");
  EXPECT_EQ(FormatResultLine("http://a.test/",
                             LinkResult{LinkClass::kUnreachable, 0, "", "Connection refused"},
                             kTime),
            "2026-12-15T19:57:13Z\tunreachable\t-\thttp://a.test/\t-\tConnection refused\n");
  // The reason "x" is dropped in version 1, without even a "-" in its place, because a sixth field
  // would make the line invalid there.
  EXPECT_EQ(FormatResultLine("http://a.test/", LinkResult{LinkClass::kGone, 404, "", "x"}, kTime, 1),
            "2026-12-15T19:57:13Z\tgone\t404\thttp://a.test/\t-\n");
}

TEST(ResultLine, RejectsWhatIsNoResult) {
  // Most entries spoil one thing in an otherwise good line: the number of fields, the form of the
  // time, the class word, the status, an empty URL or an escape. The last two show that a broken
  // escape in the reason alone is enough to refuse the line.
  for (const char* bad : {
           "", "2026-12-15T19:57:13Z\tgone\t404\thttp://a.test/\t-",  // five fields
           "2026-12-15T19:57:13Z\tgone\t404\thttp://a.test/\t-\t-\tmore",
           "2026-12-15 19:57:13\tgone\t404\thttp://a.test/\t-\t-",
           "2026-12-15T19:57:13Z\tdead\t404\thttp://a.test/\t-\t-",
           "2026-12-15T19:57:13Z\tgone\t40\thttp://a.test/\t-\t-",
           "2026-12-15T19:57:13Z\tgone\t404x\thttp://a.test/\t-\t-",
           "2026-12-15T19:57:13Z\tgone\t404\t\t-\t-",
           "2026-12-15T19:57:13Z\tgone\t404\thttp://a.test/\\q\t-\t-",
           "2026-12-15T19:57:13Z\tgone\t404\thttp://a.test/\\\t-\t-",
           "2026-12-15T19:57:13Z\terror\t-\thttp://a.test/\t-\tcut\\",
           "2026-12-15T19:57:13Z\terror\t-\thttp://a.test/\t-\tcut\\q"}) {
    std::string url;
    StoredResult r;
    EXPECT_FALSE(ParseResultLine(bad, &url, &r)) << bad;
  }
  std::string url;
  StoredResult r;
  // These bytes are a good line in version 2, so the version passed in decides, not the line
  // itself.
  EXPECT_FALSE(ParseResultLine("2026-12-15T19:57:13Z\tgone\t404\thttp://a.test/\t-\t-", &url,
                               &r, 1))
      << "six fields in the first version";
  EXPECT_TRUE(ParseResultLine("2026-12-15T19:57:13Z\tgone\t404\thttp://a.test/\t-", &url, &r, 1));
}

TEST(ParseResults, ACutLastLineAndCommentsDoNotCountTheLastLineOfAUrlWins) {
  const std::string file = std::string(kResultsHeader) +
                           FormatResultLine("http://a/", {LinkClass::kTimeout, 0, "", ""}, kTime) +
                           "garbage line\n" +
                           FormatResultLine("http://b/", {LinkClass::kOk, 200, "", ""}, kTime) +
                           FormatResultLine("http://a/", {LinkClass::kGone, 404, "", ""}, kTime + 5);
  const std::string cut = FormatResultLine("http://c/", {LinkClass::kOk, 200, "", ""}, kTime);
  // Goes through each proper beginning of the line, from nothing up to the full text without its
  // LF. Even that last one must not count, since only the LF shows that a line is whole.
  for (size_t keep = 0; keep < cut.size(); ++keep) {
    const auto results = ParseResults(file + cut.substr(0, keep));
    ASSERT_EQ(results.size(), 2u) << keep;
    EXPECT_EQ(results.at("http://a/").result.link_class, LinkClass::kGone);
    EXPECT_EQ(results.at("http://a/").checked, kTime + 5);
  }
  // With its LF the same line becomes the third result.
  EXPECT_EQ(ParseResults(file + cut).size(), 3u);
  // Spellings of one URL are one result, keyed as a check keys it: the
  // newer line wins over an older spelling.
  const auto spelled = ParseResults(
      std::string(kResultsHeader) +
      FormatResultLine("http://Example.com/a b#x", {LinkClass::kGone, 404, "", ""}, kTime) +
      FormatResultLine("http://example.com/a%20b", {LinkClass::kOk, 200, "", ""}, kTime + 5));
  // The two lines differ in the case of the host, the space and the fragment, yet share one key.
  // Were they keyed by their raw text, the old "gone" would stay beside the newer "ok".
  ASSERT_EQ(spelled.size(), 1u);
  EXPECT_EQ(spelled.at("http://example.com/a%20b").result.link_class, LinkClass::kOk);
}

TEST(ResultsLog, StartsWithTheHeaderGoesOnAfterACutLineAndWritesOnlyWhenTold) {
  TempDir dir;
  const std::string path = dir / "results";
  const std::string a = FormatResultLine("http://a/", {LinkClass::kOk, 200, "", ""}, kTime);
  const std::string b = FormatResultLine("http://b/", {LinkClass::kGone, 410, "", ""}, kTime);
  {
    // Built and destroyed without an Append or a Finish, so the file is never opened.
    ResultsLog log(path, "");
  }
  EXPECT_EQ(ReadFile(path), "") << "a log told nothing makes no file";
  {
    ResultsLog log(path, "");
    log.Append("http://a/", {LinkClass::kOk, 200, "", ""}, kTime);
  }
  EXPECT_EQ(ReadFile(path), std::string(kResultsHeader) + a);
  // A crash cut the last line: the next run starts a line of its own.
  WriteFile(path, std::string(kResultsHeader) + a + "2026-12-15T19:5");
  {
    // The log judges the end of the file by the content it is given, so it must get the file as it
    // is now, cut line included.
    ResultsLog log(path, ReadFile(path));
    log.Append("http://b/", {LinkClass::kGone, 410, "", ""}, kTime);
  }
  const auto results = ParseResults(ReadFile(path));
  EXPECT_EQ(results.size(), 2u);
  EXPECT_EQ(results.at("http://b/").result.status, 410);
  // The cut line stays in the file, closed by `#\` and an LF. Nothing is erased or rewritten; the
  // new result simply starts after it.
  EXPECT_EQ(ReadFile(path), std::string(kResultsHeader) + a + "2026-12-15T19:5#\\\n" + b);
}

// Wherever a crash cut a line, a run that goes on never reads the rest of it
// as a result: not a URL cut short, nor a final URL or a reason cut inside
// an escape, in a file of either version.
TEST(ResultsLog, ALineCutAnywhereNeverReadsAsAResultOnceClosed) {
  TempDir dir;
  const std::string path = dir / "results";
  for (const int version : {1, 2}) {
    const std::string header(version == 1 ? kResultsHeaderV1 : kResultsHeader);
    // Both the final URL and the reason contain a backslash and a tab, so some cuts fall between
    // the two characters of an escape. A final URL cut after the first backslash of `a\\b` becomes
    // `a\#\` once closed, and `\#` is no known escape.
    const std::string cut = FormatResultLine(
        "http://c/x", {LinkClass::kError, 301, "http://c/a\\b\tc", "a\\b\tc"}, kTime, version);
    // Starts at 1, since with 0 the file would end in the header's LF and have no cut line. The
    // last round lacks just the LF: all fields are there, yet the closing mark spoils the last one
    // and the result is given up.
    for (size_t keep = 1; keep < cut.size(); ++keep) {
      WriteFile(path, header + cut.substr(0, keep));
      {
        ResultsLog log(path, ReadFile(path));
        log.Append("http://d/", {LinkClass::kOk, 200, "", ""}, kTime);
      }
      const auto results = ParseResults(ReadFile(path));
      // Exactly one result may remain, the one appended after the cut. A second would mean that
      // the closed line had been read as a record.
      EXPECT_EQ(results.size(), 1u) << version << " " << keep << ": " << cut.substr(0, keep);
      EXPECT_EQ(results.count("http://d/"), 1u) << version << " " << keep;
    }
  }
}

// A file of the first version is read, and goes on in its own version: the
// reasons are lost, the lines still read, and the file never mixes the two.
TEST(ResultsLog, AFileOfTheFirstVersionGoesOnInItsOwnVersion) {
  TempDir dir;
  const std::string path = dir / "results";
  // The old line is spelled out and not made by FormatResultLine, so the test holds on to the old
  // format even if the writer changes.
  const std::string old_file = std::string(kResultsHeaderV1) +
                               "2026-12-15T19:57:13Z\tgone\t404\thttp://a/\t-\n";
  WriteFile(path, old_file);
  ResultsFile file = LoadResultsFile(path);
  EXPECT_EQ(file.version, 1);
  ASSERT_EQ(file.results.size(), 1u);
  EXPECT_EQ(file.results.at("http://a/").result.status, 404);
  {
    // The old header at the start of file.bytes makes the log write version 1. Passing an empty
    // string here would put a second, newer header into the old file.
    ResultsLog log(path, file.bytes);
    log.Append("http://b/", {LinkClass::kUnreachable, 0, "", "Connection refused"}, kTime);
  }
  EXPECT_EQ(ReadFile(path),
            old_file + "2026-12-15T19:57:13Z\tunreachable\t-\thttp://b/\t-\n");
  file = LoadResultsFile(path);
  ASSERT_EQ(file.results.size(), 2u);
  EXPECT_EQ(file.results.at("http://b/").result.link_class, LinkClass::kUnreachable);
  // The reason given to Append was not written, so it comes back empty, while class and status
  // survive.
  EXPECT_EQ(file.results.at("http://b/").result.reason, "");
  // A new file is of the current version, and keeps the reason.
  {
    ResultsLog log(dir / "new", "");
    log.Append("http://b/", {LinkClass::kUnreachable, 0, "", "Connection refused"}, kTime);
  }
  file = LoadResultsFile(dir / "new");
  EXPECT_EQ(file.version, kResultsVersion);
  EXPECT_EQ(file.results.at("http://b/").result.reason, "Connection refused");
}

TEST(ResultsLog, AFileThatCannotBeOpenedIsAnOutputError) {
  TempDir dir;
  // Stands outside the try block because the constructor does not open the file. The missing
  // directory is noticed only at the first Append.
  ResultsLog log(dir / "missing/results", "");
  try {
    log.Append("http://a/", {}, kTime);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.operation(), "open");
    EXPECT_EQ(e.path(), dir / "missing/results");
    EXPECT_FALSE(e.reason().empty());
  }
  EXPECT_TRUE(ReadResults(dir / "none").empty()) << "a missing file holds nothing";
}

// No other file is ever taken for results, or appended to, and a file that
// breaks the format's limits is refused with the line that breaks them.
TEST(LoadResultsFile, TakesOnlyAResultsFileWithinItsLimits) {
  TempDir dir;
  const std::string header(kResultsHeader);
  const std::string line = FormatResultLine("http://a.test/", {LinkClass::kOk, 200, "", ""}, kTime);
  // Each case is written to a file of its own name, so that the message can be checked for the
  // path as well. `results` is compared only for files that are taken.
  const struct {
    const char* name;
    std::string bytes;
    const char* error;  // "" when it is taken
    size_t results;
  } kCases[] = {
      {"new", "", "", 0},
      {"results", header + line, "", 1},
      {"readme", "# Pindrel\n\nSome notes.\n", "is not a results file", 0},
      {"header-cut", header.substr(0, 10), "is not a results file", 0},
      {"long-line", header + line + std::string(kMaxResultLine + 1, 'x') + "\n",
       "line 3: longer than 65536 bytes", 0},
      {"long-last-line", header + std::string(kMaxResultLine + 1, 'x'),
       "line 2: longer than", 0},
      {"at-the-limit", header + std::string(kMaxResultLine, 'x') + "\n", "", 0},
      {"first-version", std::string(kResultsHeaderV1) +
                            "2026-12-15T19:57:13Z\tok\t200\thttp://a.test/\t-\n", "", 1},
      {"first-version-header", std::string(kResultsHeaderV1), "", 0},
      {"first-version-long-line",
       std::string(kResultsHeaderV1) + std::string(kMaxResultLine + 1, 'x') + "\n",
       "line 2: longer than", 0},
      {"second-header-cut", header.substr(0, header.size() - 2), "is not a results file", 0},
  };
  for (const auto& c : kCases) {
    WriteFile(dir / c.name, c.bytes);
    if (*c.error == '\0') {
      const ResultsFile file = LoadResultsFile(dir / c.name);
      EXPECT_TRUE(file.exists) << c.name;
      EXPECT_EQ(file.bytes, c.bytes) << c.name;
      EXPECT_EQ(file.results.size(), c.results) << c.name;
      continue;
    }
    try {
      LoadResultsFile(dir / c.name);
      // ADD_FAILURE does not leave the test as FAIL would, so the remaining cases still run.
      ADD_FAILURE() << c.name << " was taken";
    } catch (const ResultsFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(dir / c.name), std::string::npos) << e.what();
    }
  }
  // A missing file is reported through `exists` and `reason`, not by an exception, so that a first
  // check can begin without one.
  const ResultsFile missing = LoadResultsFile(dir / "missing");
  EXPECT_FALSE(missing.exists);
  EXPECT_FALSE(missing.reason.empty());
}

// Only settled answers stand for a new check; "later" and a local or
// passing fault are asked again, and so is what a wrong clock dated ahead.
TEST(MayReuse, OnlySettledAnswersWithinTheirAge) {
  const long long kDay = 86400;
  const struct {
    LinkClass link_class;
    int status;
    long long age;  // seconds before now; negative: in the future
    bool reuse;
  } kCases[] = {
      {LinkClass::kOk, 200, kDay, true},
      {LinkClass::kGone, 404, 6 * kDay, true},
      {LinkClass::kMoved, 200, 0, true},
      {LinkClass::kHome, 200, 0, true},
      {LinkClass::kNoHost, 0, 0, true},
      {LinkClass::kRefused, 403, 0, true},
      {LinkClass::kSkipped, 0, 0, true},
      {LinkClass::kOk, 200, 7 * kDay, false},  // too old
      {LinkClass::kOk, 200, -60, false},       // dated ahead
      {LinkClass::kTimeout, 0, 0, false},
      {LinkClass::kUnreachable, 0, 0, false},
      {LinkClass::kTls, 0, 0, false},
      {LinkClass::kError, 500, 0, false},
      {LinkClass::kError, 503, 0, false},
      {LinkClass::kRefused, 429, 0, false},
  };
  for (const auto& c : kCases) {
    // kTime plays the part of now, so an age of -60 dates the answer one minute ahead. With a
    // limit of 7 days, 6 days (518400 seconds) is young enough, and 7 days (604800) is just too
    // old. The refused answer with 429 passes the test of its class and is stopped by its status.
    const StoredResult stored{{c.link_class, c.status, "", ""}, kTime - c.age};
    EXPECT_EQ(MayReuse(stored, kTime, 7), c.reuse)
        << LinkClassName(c.link_class) << " " << c.status << " " << c.age;
  }
  // The answer is zero seconds old, and 0 < 0 is false, so a limit of 0 turns reuse off
  // altogether.
  EXPECT_FALSE(MayReuse({{LinkClass::kOk, 200, "", ""}, kTime}, kTime, 0)) << "--max-age=0";
}

TEST(ResultsLog, FinishLeavesAHeaderOnlyFileWhereThereWasNone) {
  TempDir dir;
  ResultsLog(dir / "new", "").Finish();
  EXPECT_EQ(ReadFile(dir / "new"), std::string(kResultsHeader));
  // "2026" imitates a cut line. The log would put kCutLineEnd before its next result, but Finish
  // adds nothing when there is none, so the bytes stay the same.
  const std::string kept = std::string(kResultsHeader) + "2026";
  WriteFile(dir / "old", kept);
  ResultsLog(dir / "old", kept).Finish();
  EXPECT_EQ(ReadFile(dir / "old"), kept) << "a file that exists is left as it is";
}

}  // namespace
}  // namespace favorites
