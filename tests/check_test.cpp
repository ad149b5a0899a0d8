// End-to-end tests of pindrel-cli check and of the --dead modes of generate
// and export, against the scripted server on loopback (tests/http). The
// same on every system; under wine without the HTTPS rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check_results.h"
#include "cli_testing.h"
#include "http_client.h"
#include "http_server.h"
#include "testing.h"

namespace {

using pindrel_testing::ReadFile;
using pindrel_testing::ServerStats;
using pindrel_testing::TempDir;
using pindrel_testing::TestHttpServer;
using pindrel_testing::WriteFile;
using Result = pindrel_testing::ProcessResult;

// The check never goes through a proxy here unless a test says so.
const std::vector<std::string> kNoProxy = {"no_proxy=*", "NO_PROXY=*", "http_proxy=",
                                           "https_proxy=", "HTTP_PROXY=", "HTTPS_PROXY=",
                                           "ALL_PROXY=", "all_proxy="};

Result RunCli(const std::vector<std::string>& args,
              const std::vector<std::string>& env = kNoProxy) {
  std::vector<std::string> argv = {PINDREL_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  pindrel_testing::ProcessOptions options;
  options.env = env;
  return pindrel_testing::RunProcess(argv, options);
}

void AddShortcut(const TempDir& dir, const std::string& relative, const std::string& url,
                 const std::string& extra = "") {
  WriteFile(dir / ("fav/" + relative), "[InternetShortcut]\r\nURL=" + url + "\r\n" + extra);
}

// The check's lines by the shortcut's path, written with "/" as the walk
// joins (the program shows it as the system writes it): class, status, URL,
// final URL; and the reason, in `*reasons` when given.
std::map<std::string, std::vector<std::string>> Lines(
    const std::string& out, std::map<std::string, std::string>* reasons = nullptr) {
  std::map<std::string, std::vector<std::string>> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    if (f.size() != 6) {
      ADD_FAILURE() << "not six fields: " << line;
      continue;
    }
    std::replace(f[5].begin(), f[5].end(), '\\', '/');
    lines[f[5]] = {f[0], f[1], f[3], f[4]};
    if (reasons != nullptr) (*reasons)[f[5]] = f[2];
  }
  return lines;
}

class Check : public testing::Test {
 protected:
  void SetUp() override {
    if (!server_.missing().empty()) GTEST_SKIP() << server_.missing();
  }
  TestHttpServer server_;
  TempDir dir_;
};

TEST_F(Check, EachScriptedBehaviourGetsItsClass) {
  const struct {
    const char* name;
    std::string url;
    const char* link_class;
    const char* status;
    std::string final_url;  // "-": none
  } kRows[] = {
      {"ok", server_.Url("/page"), "ok", "200", "-"},
      {"moved 301", server_.Url("/redirect/301?to=/new"), "moved", "200", server_.Url("/new")},
      {"moved 308", server_.Url("/redirect/308?to=../new308"), "moved", "200",
       server_.Url("/new308")},
      {"301 adding a slash", server_.Url("/slash/p"), "ok", "200", server_.Url("/slash/p/")},
      {"302", server_.Url("/redirect/302?to=/x"), "ok", "200", server_.Url("/x")},
      {"307", server_.Url("/redirect/307?to=/y"), "ok", "200", server_.Url("/y")},
      {"ten redirects", server_.Url("/chain/10"), "moved", "200", server_.Url("/chain/0")},
      {"eleven", server_.Url("/chain/11"), "error", "301", server_.Url("/chain/0")},
      {"loop", server_.Url("/loop/a"), "error", "302", server_.Url("/loop/a")},
      {"deep link to the root", server_.Url("/root-only/deep/page"), "home", "200", server_.Url("/")},
      {"404", server_.Url("/status/404"), "gone", "404", "-"},
      {"410", server_.Url("/status/410"), "gone", "410", "-"},
      {"500 twice", server_.Url("/status/500"), "error", "500", "-"},
      {"503 then 200", server_.Url("/once/503/a"), "ok", "200", "-"},
      {"429 Retry-After then 200", server_.Url("/once/429/b"), "ok", "200", "-"},
      {"429 twice", server_.Url("/status/429"), "refused", "429", "-"},
      {"401", server_.Url("/status/401"), "refused", "401", "-"},
      {"403 on GET too", server_.Url("/status/403"), "refused", "403", "-"},
      {"HEAD 405, GET works", server_.Url("/head/405"), "ok", "200", "-"},
      {"HEAD 403, GET works", server_.Url("/head/403"), "ok", "200", "-"},
      {"stall", server_.Url("/stall"), "timeout", "-", "-"},
      {"reset", server_.Url("/reset"), "error", "-", "-"},
      {"endless body", server_.Url("/endless"), "ok", "200", "-"},
      {"endless headers", server_.Url("/headers"),
       pindrel_testing::ClientBoundsHeaders() ? "error" : "timeout", "-", "-"},
      {"not HTTP", server_.Url("/garbage"), "error", "-", "-"},
      {"to the file scheme", server_.Url("/redirect/302?to=file:///etc/passwd"), "error", "302",
       "file:///etc/passwd"},
      {"no Location", server_.Url("/redirect/302"), "error", "302", "-"},
      {"unreachable", server_.ClosedUrl(), "unreachable", "-", "-"},
      // A name that does not exist is no-host only where a public host
      // answers too: see CheckOffline in check_posix_test.cpp, and
      // HttpClientPeer below for the client's word on it.
      {"mailto", "mailto:someone@example.invalid", "skipped", "-", "-"},
      {"file", "file:///C:/page.htm", "skipped", "-", "-"},
      {"ftp", "ftp://127.0.0.1/x", "skipped", "-", "-"},
      {"untrusted certificate", server_.TlsUrl("/page"), "tls", "-", "-"},
  };
  for (const auto& row : kRows) {
    if (row.url.empty()) continue;  // no HTTPS here
    AddShortcut(dir_, std::string(row.name) + ".url", row.url);
  }
  AddShortcut(dir_, "Again/ok.url", server_.Url("/page"));
  WriteFile(dir_ / "fav/no URL.url", "[InternetShortcut]\r\n");

  const std::string results = dir_ / "results";
  const Result r = RunCli({"check", "--timeout=2", "--results=" + results, dir_ / "fav"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::map<std::string, std::string> reasons;
  const auto lines = Lines(r.out, &reasons);
  for (const auto& row : kRows) {
    if (row.url.empty()) continue;
    const auto it = lines.find(std::string(row.name) + ".url");
    ASSERT_NE(it, lines.end()) << row.name;
    EXPECT_EQ(it->second, (std::vector<std::string>{row.link_class, row.status, row.url,
                                                    row.final_url}))
        << row.name;
  }
  // Why a failure failed: the check's own words for a redirect it refuses,
  // the library's for a failure of its own (whatever they are, kept in the
  // results file too); none where a status says it.
  const std::map<std::string, std::string> kReasons = {
      {"eleven", "too many redirects"}, {"loop", "redirect loop"},
      {"to the file scheme", "redirect to a non-web URL"},
      {"no Location", "redirect without Location"}, {"ok", "-"}, {"404", "-"},
      {"500 twice", "-"}, {"401", "-"}, {"mailto", "-"}};
  for (const auto& [name, reason] : kReasons) EXPECT_EQ(reasons[name + ".url"], reason) << name;
  const auto recorded = favorites::ParseResults(ReadFile(results));
  for (const auto& row : kRows) {
    const std::string link_class = row.link_class;
    if (row.url.empty() || (link_class != "timeout" && link_class != "unreachable" &&
                            link_class != "no-host" && link_class != "tls" &&
                            !(link_class == "error" && std::string(row.status) == "-"))) {
      continue;
    }
    const std::string reason = reasons[std::string(row.name) + ".url"];
    EXPECT_NE(reason, "-") << row.name;
    EXPECT_EQ(recorded.at(row.url).result.reason, reason) << row.name;
  }
  EXPECT_EQ(lines.at("Again/ok.url")[0], "ok");
  EXPECT_EQ(lines.at("no URL.url"), (std::vector<std::string>{"skipped", "-", "N/A", "-"}));

  const ServerStats stats = server_.Stats();
  EXPECT_EQ(stats.Count("HEAD /page"), 1) << "each URL once";
  EXPECT_EQ(stats.Count("GET /page"), 0);
  EXPECT_EQ(stats.Count("HEAD /head/405"), 1);
  EXPECT_EQ(stats.Count("GET /head/405"), 1);
  // A failing HEAD is asked again with GET before it counts; then GET alone
  // is retried where that is right.
  EXPECT_EQ(stats.Count("HEAD /status/404"), 1);
  EXPECT_EQ(stats.Count("GET /status/404"), 1) << "no retry for what is final";
  EXPECT_EQ(stats.Count("HEAD /status/500"), 1);
  EXPECT_EQ(stats.Count("GET /status/500"), 2) << "one retry";
  EXPECT_EQ(stats.Count("HEAD /once/429/b") + stats.Count("GET /once/429/b"), 2);
  EXPECT_EQ(stats.Count("HEAD /stall"), 1);
  EXPECT_EQ(stats.Count("GET /stall"), 1) << "a HEAD left unanswered, asked once with GET";
  EXPECT_EQ(stats.Count("HEAD /chain/0"), 1) << "the eleventh redirect is not followed";
  EXPECT_LE(stats.endless_bytes, 8 << 20) << "the endless body was not read to its end";
  EXPECT_LE(stats.most_running.at("127.0.0.1"), 2) << "two at a time on one host";
  ASSERT_EQ(stats.user_agents.size(), 2u);  // the check's and the test's own
  EXPECT_EQ(stats.user_agents[0], "Pindrel/" PINDREL_VERSION " (link check)");

  const Result summary = RunCli({"check", "--summary", "--results=" + results, dir_ / "fav"});
  EXPECT_EQ(summary.exit_code, 0) << summary.err;
  EXPECT_NE(summary.out.find("gone\t2\n"), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("ok\t"), std::string::npos) << summary.out;
}

// The check fetches what a browser fetches: the text converted from its code
// page and made a URL by the browsers' rules, each URL once whatever its
// spelling, Locations too; a link no browser takes is an error, unfetched.
TEST_F(Check, LinksAreFetchedAsBrowsersFetchThem) {
  const std::string cafe = server_.Url("/exact/caf\xC3\xA9.html");
  const struct {
    const char* name;
    std::string url;  // as the shortcut holds it
    std::string shown;
    const char* link_class;
  } kRows[] = {
      {"ansi", server_.Url("/exact/caf\xE9.html"), cafe, "ok"},  // Windows-1252
      {"utf-8", cafe, cafe, "ok"},
      {"fragment", cafe + "#menu", cafe + "#menu", "ok"},
      {"upper case", "HTTP://" + server_.Url("/exact/caf%C3%A9.html").substr(7), "", "ok"},
      {"raw space in Location", server_.Url("/redirect/301?to=/exact/new%20page.html"), "",
       "moved"},
      {"control character", server_.Url("/exact/a\x01" "b"), "", "error"},
  };
  for (const auto& row : kRows) AddShortcut(dir_, std::string(row.name) + ".url", row.url);
  const Result r = RunCli({"check", "--timeout=5", dir_ / "fav"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = Lines(r.out);
  for (const auto& row : kRows) {
    const auto it = lines.find(std::string(row.name) + ".url");
    ASSERT_NE(it, lines.end()) << row.name;
    EXPECT_EQ(it->second[0], row.link_class) << row.name;
    if (!row.shown.empty()) {
      EXPECT_EQ(it->second[2], row.shown) << row.name;
    }
  }
  EXPECT_EQ(lines.at("raw space in Location.url")[3], server_.Url("/exact/new%20page.html"));
  const ServerStats stats = server_.Stats();
  EXPECT_EQ(stats.Count("HEAD /exact/caf%C3%A9.html"), 1) << "four spellings, one URL";
  EXPECT_EQ(stats.Total(), 3) << "nothing else was fetched";
}

TEST_F(Check, ACertificateTrustedThroughTheCaOptionIsOk) {
  if (!server_.has_tls()) GTEST_SKIP() << "no HTTPS here";
  AddShortcut(dir_, "secure.url", server_.TlsUrl("/page"));
  const Result r = RunCli({"check", "--ca-file=" + server_.CertFile(), dir_ / "fav"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "ok\t200\t-\t" + server_.TlsUrl("/page") + "\t-\tsecure.url\n");
}

TEST_F(Check, OfflineIsNotDead) {
  AddShortcut(dir_, "a.url", server_.ClosedUrl());
  AddShortcut(dir_, "b.url", "http://pindrel-test.invalid/");
  AddShortcut(dir_, "c.url", "mailto:x@example.invalid");
  const std::string results = dir_ / "results";
  const Result r = RunCli({"check", "--results", results, dir_ / "fav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pindrel-cli: no network: no link could be reached; nothing was marked dead\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(results)) << "nothing recorded";

  // An answer from a local host (the server on loopback) is enough to
  // trust the other failures, not the resolver's "no such name": that one
  // is recorded nowhere, and never printed. The lines before it, printed
  // as they came, stand.
  AddShortcut(dir_, "d.url", server_.Url("/status/404"));
  const Result local = RunCli({"check", "--results", results, dir_ / "fav"});
  EXPECT_EQ(local.exit_code, 1);
  EXPECT_EQ(local.err,
            "pindrel-cli: no internet: only local hosts answered; nothing was marked dead\n");
  const auto shown = Lines(local.out);
  EXPECT_EQ(shown.size(), 1u) << local.out;
  EXPECT_EQ(shown.count("a.url"), 1u) << local.out;
  const auto recorded = favorites::ParseResults(ReadFile(results));
  EXPECT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded.count("http://pindrel-test.invalid/"), 0u);

  // Without the name, one answer is enough to trust the rest.
  std::filesystem::remove(dir_ / "fav/b.url");
  std::filesystem::remove(results);
  const Result flaky = RunCli({"check", "--results", results, dir_ / "fav"});
  EXPECT_EQ(flaky.exit_code, 0) << flaky.err;
  EXPECT_EQ(Lines(flaky.out).at("a.url")[0], "unreachable");
  EXPECT_EQ(favorites::ParseResults(ReadFile(results)).size(), 2u);
}

// A check cut short keeps what it had; the next run fetches only the rest.
TEST_F(Check, ResumeFetchesOnlyWhatTheResultsFileLacks) {
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(100 + i);
    AddShortcut(dir_, "l" + n + ".url", server_.Url("/page/" + n));
  }
  const std::string results = dir_ / "results";
  Result r = RunCli({"check", "--results", results, dir_ / "fav"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(server_.Stats().Total(), 20);
  // What an interrupted run leaves: the first 8 results and a cut line.
  std::istringstream in(ReadFile(results));
  std::string kept, line;
  for (int i = 0; i < 9 && std::getline(in, line); ++i) kept += line + "\n";
  std::getline(in, line);
  WriteFile(results, kept + line.substr(0, line.size() / 2));

  server_.ResetStats();
  r = RunCli({"check", "--results", results, dir_ / "fav"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(server_.Stats().Total(), 12);
  EXPECT_EQ(Lines(r.out).size(), 20u);
  EXPECT_EQ(favorites::ParseResults(ReadFile(results)).size(), 20u);

  // Once more: nothing left to fetch; with --max-age=0 everything again.
  server_.ResetStats();
  r = RunCli({"check", "--results", results, dir_ / "fav"});
  EXPECT_EQ(server_.Stats().Total(), 0);
  EXPECT_EQ(Lines(r.out).size(), 20u);
  r = RunCli({"check", "--max-age=0", "--results", results, dir_ / "fav"});
  EXPECT_EQ(server_.Stats().Total(), 20);
}

// A result that says "ask later" or a passing fault is asked again on the
// next run, and so is one a wrong clock dated ahead; settled ones are not.
TEST_F(Check, ResumeReusesOnlySettledAnswers) {
  const std::vector<std::string> kPaths = {"/page/settled", "/page/timeout", "/page/error",
                                           "/page/later", "/page/ahead"};
  for (const std::string& path : kPaths) AddShortcut(dir_, path.substr(6) + ".url", server_.Url(path));
  const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  using favorites::LinkClass;
  const std::string results = dir_ / "results";
  WriteFile(results,
            std::string(favorites::kResultsHeader) +
                favorites::FormatResultLine(server_.Url(kPaths[0]), {LinkClass::kGone, 404, "", ""}, now) +
                favorites::FormatResultLine(server_.Url(kPaths[1]), {LinkClass::kTimeout, 0, "", ""}, now) +
                favorites::FormatResultLine(server_.Url(kPaths[2]), {LinkClass::kError, 500, "", ""}, now) +
                favorites::FormatResultLine(server_.Url(kPaths[3]), {LinkClass::kRefused, 429, "", ""}, now) +
                favorites::FormatResultLine(server_.Url(kPaths[4]), {LinkClass::kGone, 404, "", ""},
                                            now + 86400));
  const Result r = RunCli({"check", "--results", results, dir_ / "fav"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = Lines(r.out);
  EXPECT_EQ(lines.at("settled.url")[0], "gone") << "taken from the file";
  for (const char* asked : {"timeout.url", "error.url", "later.url", "ahead.url"}) {
    EXPECT_EQ(lines.at(asked)[0], "ok") << asked;
  }
  EXPECT_EQ(server_.Stats().Total(), 4);
}

// The results file is the check's alone: another file is never appended to
// or written over, and a check of no web link still leaves the file that
// generate and export then read.
// A certificate file that cannot serve is the user's fault, not every https
// link's: nothing is fetched or recorded.
TEST_F(Check, ACertificateFileThatCannotServeStopsTheCheck) {
  AddShortcut(dir_, "a.url", server_.Url("/page"));
  WriteFile(dir_ / "empty.pem", "not a certificate\n");
  for (const std::string& pem : {dir_ / "missing.pem", dir_ / "empty.pem"}) {
    const Result r =
        RunCli({"check", "--ca-file=" + pem, "--results=" + dir_ / "r", dir_ / "fav"});
    EXPECT_EQ(r.exit_code, 1) << pem;
    EXPECT_NE(r.err.find("cannot use the certificates of '" + pem + "': "), std::string::npos)
        << r.err;
    EXPECT_FALSE(pindrel_testing::Exists(dir_ / "r")) << pem;
  }
  EXPECT_EQ(server_.Stats().Total(), 0);
}

TEST_F(Check, TheResultsFileIsNeverAnotherFile) {
  AddShortcut(dir_, "a.url", server_.Url("/status/404"));
  const std::string notes = dir_ / "notes.md";
  WriteFile(notes, "# Notes\n");
  Result r = RunCli({"check", "--results=" + notes, dir_ / "fav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("is not a results file"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(notes), "# Notes\n");
  EXPECT_EQ(server_.Stats().Total(), 0) << "refused before any request";

  const std::string results = dir_ / "results";
  r = RunCli({"check", "--fail-on-dead", "--results=" + results, dir_ / "fav"});
  EXPECT_EQ(r.exit_code, 3) << r.err;
  const std::string kept = ReadFile(results);
  for (const char* command : {"generate", "export"}) {
    r = RunCli({command, "--results=" + results, "--dead=drop", dir_ / "fav", results});
    EXPECT_EQ(r.exit_code, 2) << command;
    EXPECT_NE(r.err.find("is the results file"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadFile(results), kept);
  r = RunCli({"check", "--fail-on-dead", "--dead-classes=refused", "--results=" + results,
              dir_ / "fav"});
  EXPECT_EQ(r.exit_code, 0) << "no dead link of the classes asked for";

  TempDir plain;
  WriteFile(plain / "fav/mail.url", "[InternetShortcut]\r\nURL=mailto:a@b.test\r\n");
  r = RunCli({"check", "--results=" + plain / "r", plain / "fav"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("no web link to check"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(plain / "r"), std::string(favorites::kResultsHeader));
  r = RunCli({"generate", "--results=" + plain / "r", "--dead=mark", plain / "fav", "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

// Several backups are checked as one merged tree: a URL in both is fetched
// once and listed once in their shared folder, each path below its own root.
TEST_F(Check, SeveralFoldersAreCheckedAsOneTree) {
  WriteFile(dir_ / "old/News/a.url", "[InternetShortcut]\r\nURL=" + server_.Url("/page/a") + "\r\n");
  WriteFile(dir_ / "new/news/a again.url",
            "[InternetShortcut]\r\nURL=" + server_.Url("/page/a") + "\r\n");
  WriteFile(dir_ / "new/Gone.url", "[InternetShortcut]\r\nURL=" + server_.Url("/status/404") + "\r\n");
  const Result r = RunCli({"check", dir_ / "old", dir_ / "new"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  // Each path says which folder it came from: the DIR as given, then below.
  auto shown = [&](const std::string& path) {
    std::string s = dir_ / path;
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
  };
  ASSERT_EQ(lines.count(shown("old/News/a.url")), 1u) << r.out;
  EXPECT_EQ(lines.at(shown("old/News/a.url"))[0], "ok");
  EXPECT_EQ(lines.at(shown("new/Gone.url"))[0], "gone");
  // The page once, and the 404 confirmed with GET.
  EXPECT_EQ(server_.Stats().Total(), 3);
}

// The page and the bookmarks file with each --dead mode; keep, the default,
// changes no byte.
TEST_F(Check, GenerateAndExportRescueDeadLinks) {
  // Saved 2005-01-01T00:00:00Z as the shortcut itself says.
  AddShortcut(dir_, "Old/Gone.url", server_.Url("/status/404"),
              "Modified=008022D694EFC40119\r\n");
  AddShortcut(dir_, "Old/Alive.url", server_.Url("/page"));
  AddShortcut(dir_, "Dead/Nohost.url", "http://pindrel-test.invalid/x");
  const std::string results = dir_ / "results";
  const std::string fav = dir_ / "fav";
  // Only the loopback server answers: the name that does not exist is not
  // recorded (no internet), and is written in as a run that reached the
  // internet would have.
  ASSERT_EQ(RunCli({"check", "--results", results, fav}).exit_code, 1);
  favorites::LinkResult no_host;
  no_host.link_class = favorites::LinkClass::kNoHost;
  WriteFile(results, ReadFile(results) + favorites::FormatResultLine(
                                             "http://pindrel-test.invalid/x", no_host,
                                             std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::system_clock::now()
                                                     .time_since_epoch())
                                                 .count()));

  const std::string plain_page = RunCli({"generate", fav, "-"}).out;
  const std::string plain_export = RunCli({"export", fav, "-"}).out;
  EXPECT_EQ(RunCli({"generate", "--results", results, "--dead=keep", fav, "-"}).out, plain_page);
  EXPECT_EQ(RunCli({"export", "--results", results, fav, "-"}).out, plain_export);
  EXPECT_NE(plain_export.find(" ADD_DATE=\"1104537600\""), std::string::npos)
      << "ADD_DATE from Modified=";

  const std::string gone = server_.Url("/status/404");
  const std::string alive = server_.Url("/page");
  const std::string kArchived = "https://web.archive.org/web/20050101000000/" + gone;
  const struct {
    const char* mode;
    std::vector<std::string> page_has, page_lacks, export_has, export_lacks;
  } kCases[] = {
      {"mark",
       {">Gone (dead)</a>", ">Nohost (dead)</a>", ">Alive</a>"},
       {},
       {">Gone (dead)</A>", ">Nohost (dead)</A>", ">Alive</A>"},
       {}},
      {"drop",
       {">Alive</a>", "<strong>Old</strong>"},
       {"Gone", "Nohost", "<strong>Dead</strong>"},
       {">Alive</A>", ">Old</H3>"},
       {"Gone", "Nohost", ">Dead</H3>"}},
      {"archive",
       {"<a href=\"" + kArchived + "\">Gone</a>", "<a href=\"" + alive + "\">Alive</a>"},
       {"href=\"" + gone},
       {"HREF=\"" + kArchived + "\"", "HREF=\"" + alive + "\""},
       {"HREF=\"" + gone}},
  };
  for (const auto& c : kCases) {
    const std::string dead = std::string("--dead=") + c.mode;
    const Result page = RunCli({"generate", "--results=" + results, dead, fav, "-"});
    const Result bookmarks = RunCli({"export", "--results=" + results, dead, fav, "-"});
    ASSERT_EQ(page.exit_code, 0) << page.err;
    ASSERT_EQ(bookmarks.exit_code, 0) << bookmarks.err;
    for (const std::string& s : c.page_has) EXPECT_NE(page.out.find(s), std::string::npos) << c.mode << " " << s << "\n" << page.out;
    for (const std::string& s : c.page_lacks) EXPECT_EQ(page.out.find(s), std::string::npos) << c.mode << " " << s;
    for (const std::string& s : c.export_has) EXPECT_NE(bookmarks.out.find(s), std::string::npos) << c.mode << " " << s << "\n" << bookmarks.out;
    for (const std::string& s : c.export_lacks) EXPECT_EQ(bookmarks.out.find(s), std::string::npos) << c.mode << " " << s;
  }
  // The tree page takes the same decision, and counts what stays.
  const struct {
    const char* mode;
    std::vector<std::string> has, lacks;
  } kTreeCases[] = {
      {"mark", {">Gone</a> <span class=\"h\">", "<span class=\"tag\">dead</span>"}, {}},
      {"drop",
       {">Alive</a>", "<summary>Old <span class=\"n\">1 link</span></summary>",
        "<p class=\"sum\">1 link in 1 folder</p>"},
       {"Gone", "Nohost", "<summary>Dead"}},
      {"archive",
       {"<a href=\"" + kArchived + "\" title=\"" + gone + "\">Gone</a>",
        "<span class=\"tag\">archived copy</span>"},
       {}},
  };
  for (const auto& c : kTreeCases) {
    const Result page = RunCli({"generate", "--style=tree", "--results=" + results,
                                std::string("--dead=") + c.mode, fav, "-"});
    ASSERT_EQ(page.exit_code, 0) << page.err;
    for (const std::string& s : c.has) EXPECT_NE(page.out.find(s), std::string::npos) << c.mode << " " << s << "\n" << page.out;
    for (const std::string& s : c.lacks) EXPECT_EQ(page.out.find(s), std::string::npos) << c.mode << " " << s;
  }
  // The dead classes can be chosen: with only no-host, the 404 stays.
  const Result r = RunCli({"generate", "--results=" + results, "--dead=drop",
                           "--dead-classes=no-host", fav, "-"});
  EXPECT_NE(r.out.find(">Gone</a>"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Nohost"), std::string::npos) << r.out;
}

// --moved=follow writes where a moved link went, its own fragment kept, in
// every output; without it the link stays as the shortcut holds it.
TEST_F(Check, MovedLinksAreFollowedWhenAsked) {
  const std::string old_url = server_.Url("/redirect/301?to=/new") + "#top";
  const std::string new_url = server_.Url("/new") + "#top";
  AddShortcut(dir_, "Moved.url", old_url);
  AddShortcut(dir_, "Alive.url", server_.Url("/page"));
  const std::string results = dir_ / "results";
  const std::string fav = dir_ / "fav";
  ASSERT_EQ(RunCli({"check", "--results", results, fav}).exit_code, 0);
  const struct {
    std::vector<std::string> args;
    std::string link;  // how the output writes a link's URL
  } kOutputs[] = {
      {{"generate"}, "<a href=\""},
      {{"generate", "--style=tree"}, "<a href=\""},
      {{"export"}, "HREF=\""},
  };
  for (const auto& o : kOutputs) {
    std::vector<std::string> args = o.args;
    args.insert(args.end(), {"--results=" + results, "--moved=follow", fav, "-"});
    const Result followed = RunCli(args);
    ASSERT_EQ(followed.exit_code, 0) << followed.err;
    EXPECT_NE(followed.out.find(o.link + new_url + "\""), std::string::npos) << followed.out;
    EXPECT_EQ(followed.out.find("/redirect/301"), std::string::npos) << followed.out;
    EXPECT_NE(followed.out.find(o.link + server_.Url("/page") + "\""), std::string::npos);
    args[args.size() - 3] = "--moved=keep";
    const Result kept = RunCli(args);
    EXPECT_NE(kept.out.find(o.link + old_url + "\""), std::string::npos) << kept.out;
  }
  EXPECT_EQ(RunCli({"export", "--moved=follow", fav, "-"}).exit_code, 2) << "needs --results";
}

// Sends one request with `client` and waits for its answer, `tries` times
// 100 ms at most; the answers that came (one, or none in time).
std::vector<favorites::HttpAnswer> FetchOnce(favorites::HttpClient& client,
                                             favorites::HttpMethod method,
                                             const std::string& url, int tries) {
  favorites::HttpRequest request;
  request.method = method;
  request.url = url;
  client.Start(request);
  std::vector<favorites::HttpAnswer> answers;
  for (int i = 0; i < tries && answers.empty(); ++i) client.Wait(100, &answers);
  return answers;
}

// The system's client says whether the peer that answered has a public
// address: the test server, on loopback, has not; and says "no such host"
// for a name that does not exist.
TEST(HttpClientPeer, ALoopbackPeerIsNotPublic) {
  TestHttpServer server(1, 0, false);
  if (!server.missing().empty()) GTEST_SKIP() << server.missing();
  favorites::HttpSettings settings;
  settings.timeout_ms = 5000;
  std::unique_ptr<favorites::HttpClient> client = favorites::MakeHttpClient(settings);
  for (const favorites::HttpMethod method : {favorites::HttpMethod::kHead,
                                             favorites::HttpMethod::kGet}) {
    const std::vector<favorites::HttpAnswer> answers =
        FetchOnce(*client, method, server.Url("/status/404"), 50);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].failure, favorites::HttpFailure::kNone);
    EXPECT_EQ(answers[0].status, 404);
    EXPECT_FALSE(answers[0].public_peer);
  }
  // A name the resolver says does not exist.
  const std::vector<favorites::HttpAnswer> answers =
      FetchOnce(*client, favorites::HttpMethod::kHead, "http://pindrel-test.invalid/", 100);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].failure, favorites::HttpFailure::kNoHost);
  EXPECT_FALSE(answers[0].public_peer);
}

// The system's client given requests that it must give up while they run,
// again and again: a client that goes with requests in flight, and requests
// past their deadline. Nothing crashes or hangs, each answer names a request
// that was started and comes once, no socket outlives its client, and a
// client made afterwards still works. The requests that stall go to the server's third address, which
// the other tests do not count.
TEST(HttpClientInFlight, RequestsGivenUpWhileRunningLeaveTheClientSound) {
  TestHttpServer server(3, 0, false);
  if (!server.missing().empty()) GTEST_SKIP() << server.missing();
  favorites::HttpSettings settings;
  settings.timeout_ms = 200;
  settings.connect_timeout_ms = 200;
  settings.user_agent = "pindrel-test";
  std::vector<std::string> urls = {server.Url("/page", 3), server.Url("/status/404", 3),
                                   server.Url("/reset", 3), server.Url("/garbage", 3),
                                   server.ClosedUrl()};
  for (int i = 0; i < 4; ++i) urls.push_back(server.Url("/stall", 3));
  auto start_all = [&urls](favorites::HttpClient& client) {
    for (size_t i = 0; i < urls.size(); ++i) {
      favorites::HttpRequest request;
      request.id = i;
      request.method = i % 2 == 0 ? favorites::HttpMethod::kGet : favorites::HttpMethod::kHead;
      request.url = urls[i];
      client.Start(request);
    }
  };
  // Gone with requests in flight, after waits of 0 to 90 ms. Every socket
  // of a client goes with it (counted after the first round, which sets up
  // what the system's library keeps for good; wine counts none).
  int open_fds = 0;
  for (int round = 0; round < 24; ++round) {
    if (round == 1) open_fds = pindrel_testing::OpenFdCount();
    std::unique_ptr<favorites::HttpClient> client = favorites::MakeHttpClient(settings);
    start_all(*client);
    std::vector<favorites::HttpAnswer> answers;
    client->Wait(round % 4 * 30, &answers);
    std::set<size_t> ids;
    for (const favorites::HttpAnswer& a : answers) {
      EXPECT_LT(a.id, urls.size()) << "round " << round;
      EXPECT_TRUE(ids.insert(a.id).second) << "answered twice: " << a.id;
    }
  }
  EXPECT_EQ(pindrel_testing::OpenFdCount(), open_fds) << "a socket outlived its client";
  // Past their deadline: every request gets its answer, the endless headers
  // (which wine's client reads without a bound) by the client's deadline;
  // then the client goes while what it gave up may still run.
  urls.push_back(server.Url("/headers", 3));
  {
    std::unique_ptr<favorites::HttpClient> client = favorites::MakeHttpClient(settings);
    start_all(*client);
    std::vector<favorites::HttpAnswer> answers;
    const long long until = client->NowMs() + 20000;
    while (answers.size() < urls.size() && client->NowMs() < until) client->Wait(100, &answers);
    ASSERT_EQ(answers.size(), urls.size());
    std::set<size_t> ids;
    for (const favorites::HttpAnswer& a : answers) ids.insert(a.id);
    EXPECT_EQ(ids.size(), urls.size());
    for (const favorites::HttpAnswer& a : answers) {
      if (urls[a.id] == server.Url("/stall", 3)) {
        EXPECT_EQ(a.failure, favorites::HttpFailure::kTimeout);
      }
    }
  }
  settings.timeout_ms = 5000;
  std::unique_ptr<favorites::HttpClient> client = favorites::MakeHttpClient(settings);
  const std::vector<favorites::HttpAnswer> answers =
      FetchOnce(*client, favorites::HttpMethod::kHead, server.Url("/page"), 50);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].failure, favorites::HttpFailure::kNone);
  EXPECT_EQ(answers[0].status, 200);
}

TEST(CheckUsage, OptionsAreCheckedBeforeAnyRequest) {
  TempDir dir;
  WriteFile(dir / "fav/a.url", "[InternetShortcut]\r\nURL=http://127.0.0.1:9/\r\n");
  const struct { std::vector<std::string> args; const char* err_has; } kCases[] = {
      {{"check", "--jobs=0", dir / "fav"}, "--jobs"},
      {{"check", "--per-host=x", dir / "fav"}, "--per-host"},
      {{"check", "--timeout=", dir / "fav"}, "--timeout"},
      {{"check", "--dead-classes=gone,dead", dir / "fav"}, "--dead-classes"},
      {{"check", "--dead=mark", dir / "fav"}, "--dead"},
      {{"generate", "--dead=archive", dir / "fav", "-"}, "needs --results"},
      {{"generate", "--dead=zap", "--results=r", dir / "fav", "-"}, "unknown --dead mode"},
      {{"scan", "--jobs=2", dir / "fav"}, "option '--jobs' is for check only, not for 'scan'"},
  };
  for (const auto& c : kCases) {
    const Result r = RunCli(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.err_has;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Results of another tree change nothing, and say so: a silent page with
// every link "alive" would mislead.
TEST(CheckUsage, ResultsThatKnowNoLinkHereAreWarnedOf) {
  TempDir dir;
  WriteFile(dir / "fav/a.url", "[InternetShortcut]\r\nURL=http://a.test/\r\n");
  WriteFile(dir / "other", std::string(favorites::kResultsHeader) +
                               favorites::FormatResultLine("http://elsewhere.test/",
                                                           {favorites::LinkClass::kGone, 404, "", ""},
                                                           1797364633));
  for (const char* command : {"generate", "export"}) {
    const Result r = RunCli({command, "--results=" + dir / "other", "--dead=drop",
                             dir / "fav", dir / "out.html"});
    EXPECT_EQ(r.exit_code, 0) << command << r.err;
    EXPECT_NE(r.err.find("warning: '" + dir / "other" + "' holds no result for any link here"),
              std::string::npos)
        << command << r.err;
  }
}

// A results file that is not there, or holds no result, leaves no page or
// bookmarks file as if every link had been checked alive.
TEST(CheckUsage, AResultsFileThatIsNoneIsAnError) {
  TempDir dir;
  WriteFile(dir / "fav/a.url", "[InternetShortcut]\r\nURL=http://127.0.0.1:9/\r\n");
  WriteFile(dir / "bookmarks.html", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n");
  WriteFile(dir / "none", std::string(favorites::kResultsHeader));
  WriteFile(dir / "empty", "");
  const struct {
    std::string results;
    const char* err_has;
  } kCases[] = {
      {dir / "typo", "cannot read '"},
      {dir / "bookmarks.html", "is not a results file of 'pindrel-cli check'"},
      {dir / "empty", "holds no results of 'pindrel-cli check'"},
  };
  for (const auto& c : kCases) {
    for (const char* command : {"generate", "export"}) {
      const Result r = RunCli({command, "--results=" + c.results, "--dead=drop", dir / "fav",
                               dir / "out.html"});
      EXPECT_EQ(r.exit_code, 1) << command << " " << c.results;
      EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
      EXPECT_FALSE(pindrel_testing::Exists(dir / "out.html")) << command;
    }
  }
  // A file that begins as a check begins its own counts, even without a result.
  EXPECT_EQ(RunCli({"generate", "--results=" + dir / "none", "--dead=drop", dir / "fav", "-"})
                .exit_code,
            0);
}

}  // namespace
