/*
 * Drives LinkCheck against a scripted FakeHttpClient, so that redirects, retries, waits and
 * network failures play out on the client's own clock instead of on a real network. Most tests
 * take the same path: fill the client's reply table, Add the URLs, Run with a Told observer or
 * none, then compare the stored results, the client's request log and the order of what was told.
 * The table-driven suite covers one link at a time; the later tests cover what needs several
 * links, such as limits, held results and stopping. The last tests call the free functions
 * directly, without a client: reasons, KeepsPage, Retry-After and class lists.
 */
#include "link_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fake_http_client.h"

namespace favorites {
namespace {

using pindrel_testing::FakeHttpClient;
using Reply = FakeHttpClient::Reply;
// An answer with an HTTP status. The empty defaults stand for a reply without a Location or a
// Retry-After, so S(302) alone scripts a redirect that leads nowhere.
Reply S(int status, std::string location = "", std::string retry_after = "") {
  return FakeHttpClient::Status(status, std::move(location), std::move(retry_after));
}
Reply F(HttpFailure failure) { return FakeHttpClient::Fail(failure); }

// Collects what the check tells, in order.
class Told : public CheckObserver {
 public:
  // The vector keeps repeats while the map keeps the last class per URL, so a URL told twice shows
  // up in the size of urls and not in classes.
  void Checked(const std::string& url, const LinkResult& r) override {
    urls.push_back(url);
    classes[url] = r.link_class;
  }
  std::vector<std::string> urls;
  std::map<std::string, LinkClass> classes;
};

// One scripted link and what must come of it. A table key is either a plain URL, whose replies
// serve HEAD and GET from one shared sequence, or "HEAD " and the URL, which takes HEAD requests
// away from the plain key. The last reply of a list repeats for further requests, and a URL
// without an entry answers 200; many rows rely on both.
struct Row {
  const char* name;
  const char* url;
  // For example {kA, {S(503), S(503), S(200)}} gives 503 to HEAD, 503 to the GET that follows and
  // 200 to the GET after the pause.
  std::map<std::string, std::vector<Reply>> table;
  LinkClass want;
  // 0 when the link ended without an HTTP answer: a failed connection, or a URL that was not
  // fetched at all.
  int status;
  const char* final_url;  // "" when no redirect was followed
  int requests;           // how many the check sends
  long long min_ms;       // the clock at least this far on at the end
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Row.
// Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Holds no state: each row builds its own client, check and observer in the test body, so rows
// cannot affect one another.
class LinkCheckTable : public testing::TestWithParam<Row> {};

TEST_P(LinkCheckTable, ClassifiesEachScriptedBehaviour) {
  const Row& row = GetParam();
  FakeHttpClient client;
  client.table = row.table;
  // The default settings matter to the rows: 10 redirects, a pause of 1000 ms before the retry and
  // a cap of 30000 ms on Retry-After are where their request counts and min_ms come from.
  LinkCheck check({});
  check.Add(row.url);
  Told told;
  check.Run(client, &told);
  const LinkResult* r = check.Find(row.url);
  ASSERT_NE(r, nullptr);
  // Compares the names rather than the enum values, so that a failure reads as words.
  EXPECT_EQ(LinkClassName(r->link_class), LinkClassName(row.want));
  EXPECT_EQ(r->status, row.status);
  EXPECT_EQ(r->final_url, row.final_url);
  // The log has one entry per request sent, HEAD and GET counted apart, and is printed on a
  // mismatch to show which request was missing or too many.
  EXPECT_EQ(static_cast<int>(client.log.size()), row.requests)
      << testing::PrintToString(client.log);
  // The two bounds pin the wait to less than a second's range. A row with min_ms 0 therefore also
  // proves that no retry pause was taken, since that pause alone is 1000 ms.
  EXPECT_GE(client.NowMs(), row.min_ms);
  // A wait as long as told, and not much longer.
  EXPECT_LT(client.NowMs(), row.min_ms + 1000);
}

// A page below the root with no final slash and no index file name, so a redirect to the start
// page counts as kHome and one to another page as a move.
const char kA[] = "http://a.test/page";

// Request counts follow from the retry rules. ServerErrorTwice sends HEAD (500), GET (500), waits
// 1000 ms and sends GET again: 3 requests. TimeoutTwice sends 2, because a timeout on HEAD already
// takes the pause and the retry, which then goes out as GET. DroppedOnHeadAndGet also sends 2, but
// with no pause. A refused redirect is not fetched, yet its target is kept as final_url: Loop
// stops after 2 requests with /page, and AnEleventhIsAnError after 11 with /0. Row names become
// test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Classes, LinkCheckTable,
    testing::Values(
        Row{"Ok", kA, {}, LinkClass::kOk, 200, "", 1, 0},
        Row{"HeadRefusedWith405ThenGet", kA, {{"HEAD http://a.test/page", {S(405)}}},
            LinkClass::kOk, 200, "", 2, 0},
        Row{"HeadRefusedWith501ThenGet", kA, {{"HEAD http://a.test/page", {S(501)}}},
            LinkClass::kOk, 200, "", 2, 0},
        Row{"HeadRefusedWith400ThenGet400", kA, {{kA, {S(400)}}},
            LinkClass::kError, 400, "", 2, 0},
        Row{"HeadAndGet403", kA, {{kA, {S(403)}}}, LinkClass::kRefused, 403, "", 2, 0},
        Row{"HeadBrokenThenGet", kA,
            {{"HEAD http://a.test/page", {F(HttpFailure::kMalformed)}}},
            LinkClass::kOk, 200, "", 2, 0},
        Row{"HeadDroppedThenGet", kA,
            {{"HEAD http://a.test/page", {F(HttpFailure::kDropped)}}},
            LinkClass::kOk, 200, "", 2, 0},
        // No failing status counts before GET has said it too.
        Row{"Unauthorized", kA, {{kA, {S(401)}}}, LinkClass::kRefused, 401, "", 2, 0},
        Row{"NotFound", kA, {{kA, {S(404)}}}, LinkClass::kGone, 404, "", 2, 0},
        Row{"GoneFor410", kA, {{kA, {S(410)}}}, LinkClass::kGone, 410, "", 2, 0},
        Row{"Other4xx", kA, {{kA, {S(418)}}}, LinkClass::kError, 418, "", 2, 0},
        Row{"HeadNotFoundButGetOk", kA, {{"HEAD http://a.test/page", {S(404)}}},
            LinkClass::kOk, 200, "", 2, 0},
        Row{"HeadServerErrorButGetOk", kA, {{"HEAD http://a.test/page", {S(500)}}},
            LinkClass::kOk, 200, "", 2, 0},
        Row{"PermanentRedirectRelative", kA, {{kA, {S(301, "new?x=1")}}},
            LinkClass::kMoved, 200, "http://a.test/new?x=1", 2, 0},
        Row{"Permanent308", kA, {{kA, {S(308, "/other")}}},
            LinkClass::kMoved, 200, "http://a.test/other", 2, 0},
        Row{"TemporaryRedirectsKeepThePage", kA,
            {{kA, {S(302, "/b")}}, {"http://a.test/b", {S(307, "/c")}},
             {"http://a.test/c", {S(303, "http://b.test/d")}}},
            LinkClass::kOk, 200, "http://b.test/d", 4, 0},
        Row{"PermanentToHttpsWwwAndSlashKeepsThePage", kA,
            {{kA, {S(301, "https://www.a.test/page/")}}},
            LinkClass::kOk, 200, "https://www.a.test/page/", 2, 0},
        Row{"PermanentToHttpFromHttpsMoves", "https://a.test/page",
            {{"https://a.test/page", {S(301, "http://a.test/page")}}},
            LinkClass::kMoved, 200, "http://a.test/page", 2, 0},
        Row{"DeepLinkToRootIsHome", kA, {{kA, {S(302, "/")}}},
            LinkClass::kHome, 200, "http://a.test/", 2, 0},
        Row{"HomeWinsOverMovedOnAnotherHost", "http://a.test/?q=1",
            {{"http://a.test/?q=1", {S(301, "https://b.test")}}},
            LinkClass::kHome, 200, "https://b.test/", 2, 0},
        Row{"IndexFileToItsFolderKeepsThePage", "http://a.test/Index.html",
            {{"http://a.test/Index.html", {S(301, "/")}}},
            LinkClass::kOk, 200, "http://a.test/", 2, 0},
        Row{"DeepIndexFileToRootIsHome", "http://a.test/docs/index.html",
            {{"http://a.test/docs/index.html", {S(301, "/")}}},
            LinkClass::kHome, 200, "http://a.test/", 2, 0},
        // A site's start page also under a language's folder, or as its
        // home file.
        Row{"DeepLinkToALanguageRootIsHome", "http://a.test/en/products/x.html",
            {{"http://a.test/en/products/x.html", {S(301, "/en/")}}},
            LinkClass::kHome, 200, "http://a.test/en/", 2, 0},
        Row{"DeepLinkToARegionsRootIsHome", kA, {{kA, {S(302, "/pt-BR")}}},
            LinkClass::kHome, 200, "http://a.test/pt-BR", 2, 0},
        Row{"DeepLinkToTheHomeFileIsHome", kA, {{kA, {S(302, "/de/home.html")}}},
            LinkClass::kHome, 200, "http://a.test/de/home.html", 2, 0},
        Row{"DeepLinkToADefaultPageIsHome", kA, {{kA, {S(301, "/default.aspx")}}},
            LinkClass::kHome, 200, "http://a.test/default.aspx", 2, 0},
        Row{"AFolderThatIsNoLanguageIsNoHome", kA, {{kA, {S(301, "/docs/")}}},
            LinkClass::kMoved, 200, "http://a.test/docs/", 2, 0},
        Row{"ARootToItsLanguageIsNoHome", "http://a.test/",
            {{"http://a.test/", {S(302, "/en/")}}}, LinkClass::kOk, 200, "http://a.test/en/",
            2, 0},
        Row{"RootToRootIsNoHome", "http://a.test/", {{"http://a.test/", {S(302, "/")}}},
            LinkClass::kError, 302, "http://a.test/", 1, 0},
        Row{"Loop", kA, {{kA, {S(302, "/b")}}, {"http://a.test/b", {S(302, "/page")}}},
            LinkClass::kError, 302, "http://a.test/page", 2, 0},
        Row{"RedirectWithoutLocation", kA, {{kA, {S(302)}}}, LinkClass::kError, 302, "", 1, 0},
        Row{"RedirectToFileScheme", kA, {{kA, {S(302, "file:///etc/passwd")}}},
            LinkClass::kError, 302, "file:///etc/passwd", 1, 0},
        Row{"RedirectToFtp", kA, {{kA, {S(301, "ftp://a.test/x")}}},
            LinkClass::kError, 301, "ftp://a.test/x", 1, 0},
        Row{"TenRedirectsAreFollowed", "http://a.test/10",
            {{"http://a.test/10", {S(302, "/9")}}, {"http://a.test/9", {S(302, "/8")}},
             {"http://a.test/8", {S(302, "/7")}}, {"http://a.test/7", {S(302, "/6")}},
             {"http://a.test/6", {S(302, "/5")}}, {"http://a.test/5", {S(302, "/4")}},
             {"http://a.test/4", {S(302, "/3")}}, {"http://a.test/3", {S(302, "/2")}},
             {"http://a.test/2", {S(302, "/1")}}, {"http://a.test/1", {S(302, "/0")}}},
            LinkClass::kOk, 200, "http://a.test/0", 11, 0},
        Row{"AnEleventhIsAnError", "http://a.test/11",
            {{"http://a.test/11", {S(302, "/10")}}, {"http://a.test/10", {S(302, "/9")}},
             {"http://a.test/9", {S(302, "/8")}}, {"http://a.test/8", {S(302, "/7")}},
             {"http://a.test/7", {S(302, "/6")}}, {"http://a.test/6", {S(302, "/5")}},
             {"http://a.test/5", {S(302, "/4")}}, {"http://a.test/4", {S(302, "/3")}},
             {"http://a.test/3", {S(302, "/2")}}, {"http://a.test/2", {S(302, "/1")}},
             {"http://a.test/1", {S(302, "/0")}}},
            LinkClass::kError, 302, "http://a.test/0", 11, 0},
        // HEAD's failing answer, then GET's own, retried after a pause.
        Row{"ServerErrorRetriedOnceAfterAPause", kA, {{kA, {S(503), S(503), S(200)}}},
            LinkClass::kOk, 200, "", 3, 1000},
        Row{"ServerErrorTwice", kA, {{kA, {S(500)}}}, LinkClass::kError, 500, "", 3, 1000},
        Row{"RetryAfterWaitsAsTold", kA, {{kA, {S(429, "", "5"), S(429, "", "5"), S(200)}}},
            LinkClass::kOk, 200, "", 3, 5000},
        Row{"RetryAfterOn503", kA, {{kA, {S(503, "", "3"), S(503, "", "3"), S(200)}}},
            LinkClass::kOk, 200, "", 3, 3000},
        Row{"RetryAfterCappedAt30Seconds", kA,
            {{kA, {S(429, "", "3600"), S(429, "", "3600"), S(200)}}},
            LinkClass::kOk, 200, "", 3, 30000},
        Row{"TooManyRequestsTwice", kA, {{kA, {S(429, "", "1")}}},
            LinkClass::kRefused, 429, "", 3, 1000},
        Row{"TimeoutRetriedOnce", kA, {{kA, {F(HttpFailure::kTimeout), S(200)}}},
            LinkClass::kOk, 200, "", 2, 1000},
        Row{"TimeoutTwice", kA, {{kA, {F(HttpFailure::kTimeout)}}},
            LinkClass::kTimeout, 0, "", 2, 1000},
        // Asking again with GET is the one retry, not one more.
        Row{"DroppedOnHeadAndGet", kA, {{kA, {F(HttpFailure::kDropped)}}},
            LinkClass::kError, 0, "", 2, 0},
        Row{"DroppedTwiceOnGet", kA,
            {{"HEAD http://a.test/page", {S(405)}}, {kA, {F(HttpFailure::kDropped)}}},
            LinkClass::kError, 0, "", 3, 1000},
        Row{"TimeoutOnHeadThenGetOk", kA,
            {{"HEAD http://a.test/page", {F(HttpFailure::kTimeout)}}},
            LinkClass::kOk, 200, "", 2, 1000},
        Row{"Malformed", kA, {{kA, {F(HttpFailure::kMalformed)}}},
            LinkClass::kError, 0, "", 2, 0},
        Row{"NoHost", kA, {{kA, {F(HttpFailure::kNoHost)}}, {"http://b.test/", {S(200)}}},
            LinkClass::kNoHost, 0, "", 1, 0},
        Row{"Tls", kA, {{kA, {F(HttpFailure::kTls)}}}, LinkClass::kTls, 0, "", 1, 0},
        Row{"RedirectToAnUnreachableHost", kA,
            {{kA, {S(302, "http://b.test/")}}, {"http://b.test/", {F(HttpFailure::kUnreachable)}}},
            LinkClass::kUnreachable, 0, "http://b.test/", 2, 0},
        Row{"Mailto", "mailto:someone@a.test", {}, LinkClass::kSkipped, 0, "", 0, 0},
        Row{"FileUrl", "file:///C:/x.htm", {}, LinkClass::kSkipped, 0, "", 0, 0},
        Row{"NotAvailable", "N/A", {}, LinkClass::kSkipped, 0, "", 0, 0},
        Row{"Empty", "", {}, LinkClass::kSkipped, 0, "", 0, 0},
        Row{"HttpWithoutHost", "http://?x", {}, LinkClass::kSkipped, 0, "", 0, 0},
        // Links and Locations are fetched as a browser makes them into URLs.
        Row{"TheBrowsersUrlIsFetched", "HTTP://A.test/caf\xC3\xA9 au lait.html#menu",
            {{"http://a.test/caf%C3%A9%20au%20lait.html", {S(200)}}}, LinkClass::kOk, 200, "",
            1, 0},
        Row{"ARawSpaceInALocation", kA,
            {{kA, {S(301, "/new page.html#top")}}, {"http://a.test/new%20page.html", {S(200)}}},
            LinkClass::kMoved, 200, "http://a.test/new%20page.html", 2, 0},
        Row{"ALocationNoBrowserFollows", kA, {{kA, {S(302, "http://a b.test/")}}},
            LinkClass::kError, 302, "http://a b.test/", 1, 0},
        Row{"ALinkNoBrowserFollows", "http://a.test/x\ty", {}, LinkClass::kError, 0, "", 0, 0},
        Row{"ABackslashLocationToAHost", kA, {{kA, {S(302, "\\\\b.test\\x")}}},
            LinkClass::kOk, 200, "http://b.test/x", 2, 0}),
    [](const testing::TestParamInfo<Row>& row) { return row.param.name; });

// Five calls of Add make three entries, one of which gets its result from Reuse, so two requests
// remain.
TEST(LinkCheck, FetchesEachUrlOnceAndSkipsWhatItKnows) {
  FakeHttpClient client;
  LinkCheck check({});
  for (const char* url : {"http://a.test/1", "http://a.test/2", "http://a.test/1",
                          "http://a.test/known", "http://a.test/2"}) {
    check.Add(url);
  }
  // Must come after Add, since Reuse does nothing for a URL that is not in the check.
  check.Reuse("http://a.test/known", LinkResult{LinkClass::kGone, 404, "", ""});
  // A reused URL still counts as distinct; it only leaves the unchecked ones.
  EXPECT_EQ(check.distinct(), 3u);
  EXPECT_EQ(check.unchecked(), 2u);
  Told told;
  check.Run(client, &told);
  // One HEAD each, as a 200 to HEAD settles the link. Both URLs are on one host, whose two slots
  // take them in the order they were added.
  EXPECT_EQ(client.log, (std::vector<std::string>{"HEAD http://a.test/1",
                                                  "HEAD http://a.test/2"}));
  EXPECT_EQ(told.urls.size(), 2u);
  // The run must leave a reused result as it was: a fetch would have made it kOk, because the URL
  // is not in the client's table.
  EXPECT_EQ(check.Find("http://a.test/known")->link_class, LinkClass::kGone);
}

// Spellings of one URL are fetched once and share their result; the key is
// the URL without its fragment, also for results known from before.
TEST(LinkCheck, FetchesEachWayOfWritingAUrlOnce) {
  FakeHttpClient client;
  // A 404 for both methods, so the one fetch shows in the log as a HEAD and the GET that confirms
  // it.
  client.table = {{"http://recipes.test/page.html", {S(404)}}};
  LinkCheck check({});
  // They differ in the case of scheme and host, in the fragment, and in the default port with a
  // "." path segment. None of these changes the request, so all three come down to the first
  // spelling.
  const char* const kSpellings[] = {"http://recipes.test/page.html",
                                    "HTTP://RECIPES.test/page.html#part",
                                    "http://recipes.test:80/./page.html"};
  for (const char* url : kSpellings) check.Add(url);
  // The host is the UTF-8 letter é, which becomes xn--9ca in a URL. The Reuse below names it in
  // upper case and with a fragment and must still find this entry; otherwise a request for it
  // would appear in the log.
  check.Add("http://\xC3\xA9.test/a");
  check.Reuse("http://XN--9CA.test/a#b", LinkResult{LinkClass::kOk, 200, "", ""});
  Told told;
  check.Run(client, &told);
  EXPECT_EQ(client.log, (std::vector<std::string>{"HEAD http://recipes.test/page.html",
                                                  "GET http://recipes.test/page.html"}));
  // Told once and under the key, although three spellings were added.
  EXPECT_EQ(told.urls, std::vector<std::string>{"http://recipes.test/page.html"});
  for (const char* url : kSpellings) EXPECT_EQ(check.Find(url)->link_class, LinkClass::kGone);
  EXPECT_EQ(check.Find("http://xn--9ca.test/a")->link_class, LinkClass::kOk);
  const LinkResult* invalid = nullptr;
  // Added after the run on purpose: a URL that no browser would take has its kError and reason at
  // once, so no Run is needed to find them. The hex escape ends before the "x", which leaves the
  // control byte 1 followed by a letter.
  check.Add("http://a.test/\x01x");
  invalid = check.Find("http://a.test/\x01x");
  ASSERT_NE(invalid, nullptr);
  EXPECT_EQ(invalid->reason, "not a valid URL: it holds a control character");
}

// Many URLs over few hosts: the limits hold, and are reached, so that the
// check is as fast as they allow.
TEST(LinkCheck, KeepsToTheJobsAndPerHostLimitsAndFillsThem) {
  // The cases let each limit decide in turn. With {16, 2, 3} the hosts allow 2 * 3 = 6 requests,
  // fewer than the 16 jobs; with {4, 2, 10} the 4 jobs are fewer than the 20 that the hosts allow.
  const struct { int jobs, per_host, hosts; } kCases[] = {
      {16, 2, 3}, {4, 2, 10}, {32, 2, 200}, {8, 8, 1}, {3, 1, 2}};
  for (const auto& c : kCases) {
    FakeHttpClient client;
    // Each request takes this long on the client's clock, which makes requests overlap and turns
    // idle slots into measurable time. With no table each link answers 200 to its HEAD, so a link
    // is exactly one request.
    client.latency_ms = 50;
    CheckSettings settings;
    settings.jobs = c.jobs;
    settings.per_host = c.per_host;
    LinkCheck check(settings);
    // Host by host, as a tree sorted by folder tends to hold them.
    const int links = 20 * c.hosts;
    for (int i = 0; i < links; ++i) {
      // i / 20 gives 20 consecutive links to each host: links 0 to 19 go to h0, 20 to 39 to h1.
      // Starting them in plain order would keep the run on a few hosts and leave slots empty.
      check.Add("http://h" + std::to_string(i / 20) + ".test/" + std::to_string(i));
    }
    check.Run(client, nullptr);
    // The most requests that both limits together allow at once.
    const int slots = std::min(c.jobs, c.per_host * c.hosts);
    SCOPED_TRACE(testing::Message() << c.jobs << " jobs, " << c.per_host << " per host");
    // Equality checks both directions: more would break a limit, fewer would mean that a slot was
    // never filled.
    EXPECT_EQ(client.most_in_flight, slots);
    // Only an upper bound, because the job limit may keep a host from using its full share.
    for (const auto& [host, most] : client.most_on_host) EXPECT_LE(most, c.per_host) << host;
    // Every slot busy all along: the time the latency and the slots set.
    const long long bound = (links + slots - 1) / slots * 50LL;
    // Allows one round of latency more than the ideal, for slots that cannot be filled while the
    // last links run out.
    EXPECT_LE(client.NowMs(), bound + 50);
  }
}

// Checks http://h0.test/, h1 and h2 with `check`, each host answering with
// its reply of `replies` (the last one for those beyond it).
void RunOnThreeHosts(const std::vector<Reply>& replies, LinkCheck* check, Told* told) {
  FakeHttpClient client;
  for (size_t i = 0; i < 3; ++i) {
    const std::string url = "http://h" + std::to_string(i) + ".test/";
    check->Add(url);
    // With two replies h0 gets the first, and h1 and h2 both get the second. Each is a list of one
    // reply, so a host says the same to HEAD, GET and a retry.
    client.table[url] = {replies[std::min(i, replies.size() - 1)]};
  }
  check->Run(client, told);
}

TEST(LinkCheck, OfflineWhenNoLinkGotAnHttpAnswer) {
  // A single sign of a network turns the whole run: in "one answer" the 404 of h2 also releases
  // the two unreachable results held before it. A certificate failure counts as such a sign,
  // because a peer had to answer for the handshake to fail on its certificate.
  const struct {
    const char* what;
    std::vector<Reply> replies;  // for the three links in turn
    bool offline;
  } kCases[] = {
      {"all unreachable", {F(HttpFailure::kUnreachable)}, true},
      {"no-host, unreachable, timeout",
       {F(HttpFailure::kNoHost), F(HttpFailure::kUnreachable), F(HttpFailure::kTimeout)},
       true},
      {"one answer", {F(HttpFailure::kUnreachable), F(HttpFailure::kUnreachable), S(404)},
       false},
      {"a certificate failure means a network", {F(HttpFailure::kTls), F(HttpFailure::kNoHost)},
       false},
  };
  for (const auto& c : kCases) {
    LinkCheck check({});
    Told told;
    RunOnThreeHosts(c.replies, &check, &told);
    EXPECT_EQ(check.Offline(), c.offline) << c.what;
    // Nothing is told of an offline run; everything of the others.
    EXPECT_EQ(told.urls.size(), c.offline ? 0u : 3u) << c.what;
  }
}

// A failure keeps the words of the library, or the check's own for a
// redirect it refuses, as one line; an HTTP status needs none.
TEST(LinkCheck, KeepsWhyAFailureFailed) {
  // The texts "head" and "get" differ to show whose failure is kept when both methods fail.
  // "eleven" leads from kA over /x to /x9, whose redirect to /x10 is the eleventh and is refused.
  // In the last row HEAD fails and GET succeeds, so no reason may be left over from the HEAD.
  const struct {
    const char* what;
    std::map<std::string, std::vector<Reply>> table;
    const char* reason;
  } kCases[] = {
      {"refused", {{kA, {FakeHttpClient::Fail(HttpFailure::kUnreachable, "Connection refused")}}},
       "Connection refused"},
      {"tls on two lines",
       {{kA, {FakeHttpClient::Fail(HttpFailure::kTls, "SSL certificate problem:\r\n\tself-signed\n")}}},
       "SSL certificate problem: self-signed"},
      {"the GET's failure counts",
       {{"HEAD http://a.test/page", {FakeHttpClient::Fail(HttpFailure::kMalformed, "head")}},
        {kA, {FakeHttpClient::Fail(HttpFailure::kMalformed, "get")}}},
       "get"},
      {"timeout", {{kA, {FakeHttpClient::Fail(HttpFailure::kTimeout, "Operation timed out")}}},
       "Operation timed out"},
      {"no-host", {{kA, {FakeHttpClient::Fail(HttpFailure::kNoHost, "Could not resolve host")}}},
       "Could not resolve host"},
      {"loop", {{kA, {S(302, "/b")}}, {"http://a.test/b", {S(302, "/page")}}}, "redirect loop"},
      {"to itself", {{kA, {S(301, "/page")}}}, "redirect loop"},
      {"no location", {{kA, {S(302)}}}, "redirect without Location"},
      {"to ftp", {{kA, {S(301, "ftp://a.test/x")}}}, "redirect to a non-web URL"},
      {"eleven", {{kA, {S(302, "/x")}}, {"http://a.test/x", {S(302, "/x1")}},
                  {"http://a.test/x1", {S(302, "/x2")}}, {"http://a.test/x2", {S(302, "/x3")}},
                  {"http://a.test/x3", {S(302, "/x4")}}, {"http://a.test/x4", {S(302, "/x5")}},
                  {"http://a.test/x5", {S(302, "/x6")}}, {"http://a.test/x6", {S(302, "/x7")}},
                  {"http://a.test/x7", {S(302, "/x8")}}, {"http://a.test/x8", {S(302, "/x9")}},
                  {"http://a.test/x9", {S(302, "/x10")}}},
       "too many redirects"},
      {"a status says it", {{kA, {S(500)}}}, ""},
      {"gone", {{kA, {S(404)}}}, ""},
      {"ok after a failure", {{"HEAD http://a.test/page", {F(HttpFailure::kDropped)}}}, ""},
  };
  for (const auto& c : kCases) {
    FakeHttpClient client;
    client.table = c.table;
    LinkCheck check({});
    check.Add(kA);
    check.Add("http://b.test/");  // a network is seen
    check.Run(client, nullptr);
    ASSERT_NE(check.Find(kA), nullptr) << c.what;
    EXPECT_EQ(check.Find(kA)->reason, c.reason) << c.what;
  }
}

// What may be shown while the check runs: what is known without a fetch at
// once, a fetched result once told, and never one held back (a name the
// resolver denies while only local hosts answered).
TEST(LinkCheck, ToldIsWhatTheObserverWasToldOrKnownWithoutAFetch) {
  FakeHttpClient client;
  // A name the resolver denies beside a host that answers from a local address: the network is
  // seen, but nothing shows that the internet is in reach, so the no-host result stays held to the
  // end.
  client.table = {{"http://gone.test/", {F(HttpFailure::kNoHost)}},
                  {"http://local.test/", {FakeHttpClient::Local(S(200))}}};
  LinkCheck check({});
  for (const char* url : {"http://gone.test/", "http://local.test/", "mailto:x@y.test",
                          "http://known.test/"}) {
    check.Add(url);
  }
  check.Reuse("http://known.test/", LinkResult{LinkClass::kOk, 200, "", ""});
  EXPECT_NE(check.Told("mailto:x@y.test"), nullptr);
  EXPECT_NE(check.Told("http://known.test/"), nullptr);
  // Added but not yet fetched, so there is nothing to show before Run.
  EXPECT_EQ(check.Told("http://local.test/"), nullptr);
  // Runs without an observer: a result counts as told once it may be told, whether or not anybody
  // listens.
  check.Run(client, nullptr);
  EXPECT_NE(check.Told("http://local.test/"), nullptr);
  // Find and Told part ways here: the entry has its result, and only Told hides it.
  ASSERT_NE(check.Find("http://gone.test/"), nullptr);
  EXPECT_EQ(check.Told("http://gone.test/"), nullptr);
  // The reused 200 of known.test does not count as an answer from a public peer, since it says
  // nothing about the network of this run.
  EXPECT_TRUE(check.NoInternet());
}

TEST(OneLineReason, OneLineOfBoundedLengthWithoutControlCharacters) {
  // Runs of white space shrink to one space and the ends are trimmed, control characters leave
  // nothing behind, and a lone "-" becomes empty while "- x" stays. In the last case the text is
  // kMaxReason + 1 bytes long; a plain cut at kMaxReason would keep half of the two-byte letter,
  // so the whole letter goes.
  const struct { std::string in, want; } kCases[] = {
      {"Connection refused", "Connection refused"},
      {"  a\t\tb\r\nc \x7f ", "a b c"},
      {"\x1b[31mred", "[31mred"},
      {"-", ""},
      {"- x", "- x"},
      {std::string(300, 'x'), std::string(kMaxReason, 'x')},
      // Not cut inside a character: "é" is two bytes.
      {std::string(kMaxReason - 1, 'x') + "\xc3\xa9", std::string(kMaxReason - 1, 'x')},
  };
  for (const auto& c : kCases) EXPECT_EQ(OneLineReason(c.in), c.want) << c.in;
}

// Told to stop, the run starts no further request and leaves the URLs not
// yet answered without a result, to be asked another time.
TEST(LinkCheck, StopsWhenTheObserverAsks) {
  // Asks to stop as soon as one result has been told, which puts the stop in the middle of the
  // run.
  class StopAfterFirst : public Told {
   public:
    bool StopRequested() override { return !urls.empty(); }
  };
  FakeHttpClient client;
  CheckSettings settings;
  // Six links on six hosts leave this as the limit that decides: two requests run and four links
  // wait when the stop comes.
  settings.jobs = 2;
  LinkCheck check(settings);
  for (int i = 0; i < 6; ++i) check.Add("http://h" + std::to_string(i) + ".test/");
  StopAfterFirst told;
  check.Run(client, &told);
  EXPECT_TRUE(check.stopped());
  EXPECT_EQ(told.urls.size(), 2u) << "the two answers of one wait are told";
  // Read before the second check below, which uses the same client and adds to the same log.
  EXPECT_EQ(client.log.size(), 2u);
  // 6 links less the 2 answered; the other four can still be fetched by another run.
  EXPECT_EQ(check.unchecked(), 4u);
  for (const std::string& url : told.urls) EXPECT_NE(check.Find(url), nullptr);
  Told plain;
  // The counterpart: an observer that keeps the default StopRequested lets the run finish, and
  // stopped() stays false.
  LinkCheck whole({});
  whole.Add("http://a.test/");
  whole.Run(client, &plain);
  EXPECT_FALSE(whole.stopped());
}

// "No such name" is the resolver's word only while the internet is in
// reach: a no-host result waits for an answer from a public peer, and is
// never told when only local peers answered. Other results are told
// whatever peers answered.
TEST(LinkCheck, NoHostCountsOnlyOnceAPublicPeerAnswered) {
  const Reply kNoHost = F(HttpFailure::kNoHost);
  const Reply kLocal200 = FakeHttpClient::Local(S(200));
  // A list shorter than three repeats its last reply, so in "a local certificate failure" both h1
  // and h2 fail that way and are told, while h0 is held. The case where every name resolved is not
  // "no internet", even with local answers only, because no no-host result is waiting. The last
  // case has no network at all, which Offline() reports instead.
  const struct {
    const char* what;
    std::vector<Reply> replies;  // for the links h0, h1, h2
    bool no_internet;
    std::vector<std::string> told;  // hosts, sorted
  } kCases[] = {
      {"only a local host answered", {kLocal200, kNoHost, kNoHost}, true, {"h0"}},
      {"a public host answered after the no-hosts", {kNoHost, kNoHost, S(200)}, false,
       {"h0", "h1", "h2"}},
      {"local, then no-host, then public", {FakeHttpClient::Local(S(404)), kNoHost, S(200)},
       false, {"h0", "h1", "h2"}},
      {"a public peer's certificate failure", {kNoHost, F(HttpFailure::kTls), kNoHost}, false,
       {"h0", "h1", "h2"}},
      {"a local certificate failure", {kNoHost, FakeHttpClient::Local(F(HttpFailure::kTls))},
       true, {"h1", "h2"}},
      {"every name resolved, local answers only",
       {kLocal200, FakeHttpClient::Local(S(404)), F(HttpFailure::kUnreachable)}, false,
       {"h0", "h1", "h2"}},
      {"nothing answered: offline, not no internet", {kNoHost}, false, {}},
  };
  for (const auto& c : kCases) {
    LinkCheck check({});
    Told told;
    RunOnThreeHosts(c.replies, &check, &told);
    EXPECT_EQ(check.NoInternet(), c.no_internet) << c.what;
    std::vector<std::string> hosts;
    for (const std::string& url : told.urls) hosts.push_back(url.substr(7, 2));
    // Held results come out later than others, so the order of telling differs from case to case;
    // sorting leaves only the question of which links were told.
    std::sort(hosts.begin(), hosts.end());
    EXPECT_EQ(hosts, c.told) << c.what;
    for (const std::string& url : told.urls) {
      if (told.classes[url] == LinkClass::kNoHost) {
        EXPECT_FALSE(c.no_internet) << c.what;
      }
    }
  }
}

// A no-host result held while only local peers had answered is told once a
// public peer answers, even one reached by a redirect from a local host.
TEST(LinkCheck, HeldNoHostIsToldWhenAPublicPeerAnswersLater) {
  FakeHttpClient client;
  LinkCheck check({});
  // Added first yet told last: its result waits until the redirect of local.test has led to a
  // public peer.
  check.Add("http://gone.test/");
  check.Add("http://local.test/");
  client.table["http://gone.test/"] = {F(HttpFailure::kNoHost)};
  // The redirect itself comes from a local peer and releases nothing; the 200 from public.test
  // does.
  client.table["http://local.test/"] = {
      FakeHttpClient::Local(S(301, "http://public.test/"))};
  client.table["http://public.test/"] = {S(200)};
  Told told;
  check.Run(client, &told);
  EXPECT_FALSE(check.NoInternet());
  // The link is told under the URL that was added, not under the redirect's target, and before the
  // held result that its answer releases.
  EXPECT_EQ(told.urls, (std::vector<std::string>{"http://local.test/", "http://gone.test/"}));
  EXPECT_EQ(told.classes["http://gone.test/"], LinkClass::kNoHost);
}

// A request that could not reach its proxy has no result to tell; the
// check names the proxy. With nothing else answering, nothing is told.
TEST(LinkCheck, AProxyThatCannotBeReachedIsNoVerdict) {
  // Once with both links failing at the proxy, and once with b.test answering. The second shows
  // that even a seen network does not turn a.test's proxy failure into a result to tell.
  for (const bool other_answers : {false, true}) {
    FakeHttpClient client;
    LinkCheck check({});
    check.Add("http://a.test/");
    check.Add("http://b.test/");
    client.table["http://a.test/"] = {F(HttpFailure::kProxy)};
    client.table["http://b.test/"] = {other_answers ? FakeHttpClient::Local(S(200))
                                                    : F(HttpFailure::kProxy)};
    Told told;
    check.Run(client, &told);
    EXPECT_TRUE(check.ProxyUnreachable());
    EXPECT_EQ(check.proxy(), "http://proxy.test:3128");
    EXPECT_EQ(check.proxy_error(), "Connection refused");
    // Both branches name the vector type because a braced list cannot be an operand of the
    // conditional operator.
    EXPECT_EQ(told.urls, other_answers ? std::vector<std::string>{"http://b.test/"}
                                       : std::vector<std::string>{});
  }
}

TEST(LinkCheck, NothingToFetchIsNotOffline) {
  FakeHttpClient client;
  LinkCheck check({});
  // A skipped link has its result without a request, so fetched() stays 0, and Offline() needs at
  // least one fetched URL.
  check.Add("mailto:x@y.test");
  check.Run(client, nullptr);
  EXPECT_FALSE(check.Offline());
  EXPECT_TRUE(client.log.empty());
}

TEST(KeepsPage, OnlySchemeUpgradeWwwAndFinalSlash) {
  const struct { const char* from; const char* to; bool keeps; } kCases[] = {
      {"http://a.test/p", "https://a.test/p", true},
      {"http://a.test/p", "http://www.a.test/p", true},
      {"http://www.a.test/p", "http://a.test/p/", true},
      {"http://a.test:80/p", "https://www.a.test/p/", true},
      {"http://a.test", "https://a.test/", true},
      {"http://a.test/p?q=1", "https://a.test/p/?q=1", true},
      {"https://a.test/p", "http://a.test/p", false},
      {"http://a.test/p", "http://a.test/q", false},
      {"http://a.test/p", "http://b.test/p", false},
      {"http://a.test/p", "http://a.test/p?q", false},
      {"http://a.test/p", "http://a.test:8080/p", false},
      {"http://a.test/p", "http://a.test/p//", false},
      {"http://a.test/p", "http://ww.a.test/p", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(KeepsPage(c.from, c.to), c.keeps) << c.from << " " << c.to;
}

TEST(RetryAfter, SecondsOrAnHttpDate) {
  const long long now = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  EXPECT_EQ(RetryAfterMs("120", now), 120000);
  EXPECT_EQ(RetryAfterMs(" 0 ", now), 0);
  // 08:50:07 is 30 seconds after `now`. A date already past, as in the next line, gives 0 and not
  // a negative wait.
  EXPECT_EQ(RetryAfterMs("Sun, 06 Nov 1994 08:50:07 GMT", now), 30000);
  EXPECT_EQ(RetryAfterMs("Sun, 06 Nov 1994 08:40:00 GMT", now), 0);  // past
  // Twenty digits do not fit into a long long. The seconds are capped at 999999999 before they
  // become milliseconds, so the result cannot overflow.
  EXPECT_EQ(RetryAfterMs("99999999999999999999", now), 999999999000LL);
  // A sign, a fraction, a word and a zone other than GMT are each refused. They must give nullopt
  // and not 0, which would mean that the server asked for no wait.
  for (const char* bad : {"", "-5", "1.5", "soon", "Sun, 06 Nov 1994 08:50:07 PST"}) {
    EXPECT_EQ(RetryAfterMs(bad, now), std::nullopt) << bad;
  }
}

TEST(LinkClassList, CommaListsOfClassNames) {
  LinkClassSet want;
  want.Add(LinkClass::kGone);
  want.Add(LinkClass::kNoHost);
  want.Add(LinkClass::kHome);
  EXPECT_EQ(ParseLinkClassList("gone,no-host,home"), want);
  // Ties the default set of dead classes to its spelling as a list; a change to that set has to be
  // made here too.
  EXPECT_EQ(ParseLinkClassList("gone,no-host"), DefaultDeadClasses());
  // One bad piece spoils the whole list: an empty name at either end or between two commas,
  // another case, an unknown word, or a space in place of the comma. The empty list is refused as
  // well and does not mean "no classes".
  for (const char* bad : {"", "gone,", ",gone", "gone,,home", "Gone", "dead", "gone home"}) {
    EXPECT_EQ(ParseLinkClassList(bad), std::nullopt) << bad;
  }
  // Goes through every value from 0 up to kLinkClassCount, so the enum must stay without gaps, and
  // a new class needs a name that parses back to it.
  for (int i = 0; i < kLinkClassCount; ++i) {
    const auto c = static_cast<LinkClass>(i);
    EXPECT_EQ(ParseLinkClass(LinkClassName(c)), c);
  }
}

}  // namespace
}  // namespace favorites
