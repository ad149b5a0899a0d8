// The link check on POSIX systems: the proxy settings of the environment,
// resolvers that give no answer, in networks of the tests' own, the HTTP
// module that pindrel-cli loads only to check links, and the report read
// while the check runs and stopped by a signal.

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "check_results.h"
#include "cli_testing.h"
#include "http_client.h"
#include "check_results.h"
#include "http_server.h"
#include "process.h"
#include "testing.h"

namespace {

using pindrel_testing::ReadFile;
using pindrel_testing::TempDir;
using pindrel_testing::TestHttpServer;
using pindrel_testing::WriteFile;

// http_proxy is honoured: a name that does not resolve is asked of the
// proxy (the test server on 127.0.0.2), which answers for it; no_proxy
// sends a name past it again.
TEST(CheckProxy, HttpProxyAndNoProxyAreHonoured) {
  TestHttpServer server(2, 0, false);
  if (!server.missing().empty()) GTEST_SKIP() << server.missing();
  TempDir dir;
  WriteFile(dir / "fav/a.url", "[InternetShortcut]\r\nURL=http://site.invalid/page\r\n");
  WriteFile(dir / "fav/b.url", "[InternetShortcut]\r\nURL=" + server.Url("/status/410") + "\r\n");
  const std::string proxy = server.Url("", 2);
  pindrel_testing::ProcessOptions options;
  options.env = {"http_proxy=" + proxy, "HTTP_PROXY=", "https_proxy=", "HTTPS_PROXY=",
                 "ALL_PROXY=", "all_proxy=", "NO_PROXY=", "no_proxy=127.0.0.1"};
  pindrel_testing::ProcessResult r =
      pindrel_testing::RunProcess({PINDREL_CLI, "check", dir / "fav"}, options);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "ok\t200\t-\thttp://site.invalid/page\t-\ta.url\n"
                   "gone\t410\t-\t" + server.Url("/status/410") + "\t-\tb.url\n");
  const pindrel_testing::ServerStats stats = server.Stats();
  EXPECT_EQ(stats.most_running.count("127.0.0.2"), 1u) << "the proxy was asked";
  EXPECT_EQ(stats.Count("HEAD /status/410"), 1);
}

// A name the resolver cannot be asked about is no proof that it does not
// exist: in a network of its own, with no way out to the resolver, the
// client says "no answer in time", not "no such host". (Root only, for the
// network namespace.)
TEST(HttpClient, AResolverThatGivesNoAnswerIsNotNoHost) {
  if (geteuid() != 0) GTEST_SKIP() << "a network namespace needs root";
  const int status = pindrel_testing::RunChild(
      [] {
        if (unshare(CLONE_NEWNET) != 0) return 3;
        favorites::HttpSettings settings;
        settings.timeout_ms = 5000;
        settings.connect_timeout_ms = 5000;
        std::unique_ptr<favorites::HttpClient> client = favorites::MakeHttpClient(settings);
        favorites::HttpRequest request;
        request.id = 7;
        request.url = "http://pindrel-test.invalid/page";
        client->Start(request);
        std::vector<favorites::HttpAnswer> answers;
        for (int i = 0; i < 100 && answers.empty(); ++i) client->Wait(100, &answers);
        if (answers.size() != 1) return 4;
        return answers[0].failure == favorites::HttpFailure::kTimeout ? 0
               : answers[0].failure == favorites::HttpFailure::kNoHost ? 1
                                                                        : 2;
      },
      {});
  EXPECT_EQ(status, 0) << "1: no-host, 2: another failure, 3: no namespace, 4: no answer";
}

// pindrel-cli and its HTTP module copied into a temporary folder: the
// program in bin/, the module beside it or where it is installed.
class HttpModule : public ::testing::Test {
 protected:
  enum class Place { kNowhere, kBeside, kInstalled };

  // Copies the program, and the module to `place`; returns the program.
  std::string Install(Place place) {
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(dir_.path()) / "bin";
    fs::create_directories(bin);
    fs::copy_file(PINDREL_CLI, bin / "pindrel-cli");
    if (place != Place::kNowhere) {
      const fs::path folder =
          place == Place::kBeside ? bin : bin / PINDREL_HTTP_MODULE_INSTALL_DIR;
      fs::create_directories(folder);
      fs::copy_file(PINDREL_HTTP_MODULE, folder / "pindrel-http-curl.so");
    }
    return (bin / "pindrel-cli").string();
  }

  pindrel_testing::ProcessResult Run(const std::string& program,
                                     const std::vector<std::string>& args) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return pindrel_testing::RunProcess(argv, {});
  }

  TempDir dir_;
};

// Every command but check runs without the module; check says which files
// it looked for, and is no "no network".
TEST_F(HttpModule, OnlyTheLinkCheckNeedsIt) {
  const std::string cli = Install(Place::kNowhere);
  WriteFile(dir_ / "fav/a.url", "[InternetShortcut]\r\nURL=http://127.0.0.1:9/\r\n");
  EXPECT_EQ(Run(cli, {"--version"}).exit_code, 0);
  const pindrel_testing::ProcessResult scan = Run(cli, {"scan", dir_ / "fav"});
  EXPECT_EQ(scan.exit_code, 0) << scan.err;
  EXPECT_EQ(scan.out, " a\n =  http://127.0.0.1:9/\n");
  EXPECT_EQ(Run(cli, {"generate", dir_ / "fav", dir_ / "page.htm"}).exit_code, 0);
  EXPECT_EQ(Run(cli, {"export", dir_ / "fav", dir_ / "bookmarks.html"}).exit_code, 0);

  const pindrel_testing::ProcessResult check = Run(cli, {"check", dir_ / "fav"});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_EQ(check.out, "");
  const std::string bin = dir_ / "bin";
  EXPECT_EQ(check.err,
            "pindrel-cli: cannot check links: the HTTP module is missing: neither " + bin +
                "/pindrel-http-curl.so nor " + bin + "/" PINDREL_HTTP_MODULE_INSTALL_DIR
                "/pindrel-http-curl.so exists\n");
}

// A file that is no module is named, with the system loader's reason.
TEST_F(HttpModule, AModuleThatCannotBeLoadedIsNamed) {
  const std::string cli = Install(Place::kNowhere);
  const std::string module = dir_ / "bin/pindrel-http-curl.so";
  WriteFile(module, "not a shared object");
  WriteFile(dir_ / "fav/a.url", "[InternetShortcut]\r\nURL=http://127.0.0.1:9/\r\n");
  const pindrel_testing::ProcessResult check = Run(cli, {"check", dir_ / "fav"});
  EXPECT_EQ(check.exit_code, 1);
  // The loader's own words follow, which name the file again.
  const std::string start = "pindrel-cli: cannot load the HTTP module " + module + ": " +
                            module + ": ";
  EXPECT_EQ(check.err.substr(0, start.size()), start);
  EXPECT_GT(check.err.size(), start.size() + 1) << check.err;
}

// Beside the program (the build tree) and in its installed folder alike,
// the module is found and checks links.
TEST_F(HttpModule, IsFoundBesideTheProgramAndWhereInstalled) {
  TestHttpServer server(1, 0, false);
  if (!server.missing().empty()) GTEST_SKIP() << server.missing();
  for (const Place place : {Place::kBeside, Place::kInstalled}) {
    std::filesystem::remove_all(dir_ / "bin");
    const std::string cli = Install(place);
    WriteFile(dir_ / "fav/a.url",
              "[InternetShortcut]\r\nURL=" + server.Url("/status/410") + "\r\n");
    const pindrel_testing::ProcessResult check = Run(cli, {"check", dir_ / "fav"});
    EXPECT_EQ(check.exit_code, 0) << check.err;
    EXPECT_EQ(check.out, "gone\t410\t-\t" + server.Url("/status/410") + "\t-\ta.url\n");
  }
}

// A resolver of the test's own on 127.0.0.1:53 (UDP), for a network of the
// test's own: "here.test" is 127.0.0.1 (with no IPv6 address);
// "silent.test" gets no answer; "flaky.test" fails (SERVFAIL) for the
// first socket that asks about it, and gets no answer from then on; every
// other name does not exist. It answers on a thread of its own until the
// process ends. False when it cannot listen.
bool StartFakeResolver() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(53);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return false;
  std::thread([fd] {
    unsigned short flaky_port = 0;
    for (;;) {
      unsigned char q[512];
      sockaddr_in from{};
      socklen_t from_size = sizeof from;
      const ssize_t n = recvfrom(fd, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
      if (n < 12) continue;
      std::string name;
      size_t i = 12;
      while (i < static_cast<size_t>(n) && q[i] != 0 && i + 1 + q[i] <= static_cast<size_t>(n)) {
        if (!name.empty()) name += '.';
        name.append(reinterpret_cast<const char*>(q) + i + 1, q[i]);
        i += 1 + q[i];
      }
      if (i + 5 > static_cast<size_t>(n)) continue;
      const int type = q[i + 1] << 8 | q[i + 2];
      std::string reply(reinterpret_cast<const char*>(q), i + 5);  // header and question
      int rcode = 3;  // no such name
      if (name == "silent.test") continue;
      if (name == "flaky.test") {
        if (flaky_port == 0) flaky_port = from.sin_port;
        if (from.sin_port != flaky_port) continue;
        rcode = 2;
      }
      if (name == "here.test") {
        rcode = 0;
        if (type == 1) {
          reply[7] = 1;  // one answer: 127.0.0.1
          reply += std::string("\xc0\x0c\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04\x7f\x00\x00\x01", 16);
        }
      }
      reply[2] = static_cast<char>(0x84 | (q[2] & 0x01));  // an answer, authoritative
      reply[3] = static_cast<char>(0x80 | rcode);
      reply[8] = reply[9] = reply[10] = reply[11] = 0;
      sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), from_size);
    }
  }).detach();
  return true;
}

// Makes this process's network and mounts its own (root only): loopback up,
// and the resolver at 127.0.0.1, which gives up after 4 seconds. The
// files named in /etc come from `folder`. False when it cannot.
bool EnterNetworkWithOwnResolver(const TempDir& folder) {
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return false;
  }
  WriteFile(folder / "resolv.conf", "nameserver 127.0.0.1\noptions timeout:4 attempts:1\n");
  WriteFile(folder / "nsswitch.conf", "hosts: files dns\n");
  if (mount((folder / "resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0 ||
      mount((folder / "nsswitch.conf").c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND,
            nullptr) != 0) {
    return false;
  }
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq lo{};
  std::snprintf(lo.ifr_name, sizeof lo.ifr_name, "lo");
  const bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &lo) == 0 &&
                  (lo.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &lo) == 0);
  if (fd >= 0) close(fd);
  return up;
}

// A resolver that is slow for one name holds up no transfer to another:
// while libcurl waits on "silent.test" past its connection time limit, and
// while the client asks again about "flaky.test" (whose first asking
// failed), an answer from "here.test" that the server sends after 1.5
// seconds comes out of Wait() in time, not once the resolver gives up
// after 4 seconds. The names get their own words meanwhile: timeouts for
// the two whose resolver does not answer, no-host for one that does not
// exist. (Root only, for the network namespace.)
TEST(HttpClient, AResolverThatStallsForOneHostHoldsUpNoOther) {
  if (geteuid() != 0) GTEST_SKIP() << "a network namespace needs root";
  TempDir dir;
  const std::string report = dir / "report";
  const int status = pindrel_testing::RunChild(
      [&dir, &report] {
        if (!EnterNetworkWithOwnResolver(dir)) return 3;
        if (!StartFakeResolver()) return 4;
        TestHttpServer server(1, 1500, false);
        if (!server.missing().empty()) return 5;
        const std::string port = server.Url("").substr(server.Url("").rfind(':'));
        favorites::HttpSettings settings;
        settings.timeout_ms = 8000;
        settings.connect_timeout_ms = 500;
        std::unique_ptr<favorites::HttpClient> client = favorites::MakeHttpClient(settings);
        const std::vector<std::string> hosts = {"here.test", "silent.test", "flaky.test",
                                                "gone.test"};
        const long long start = client->NowMs();
        for (size_t i = 0; i < hosts.size(); ++i) {
          favorites::HttpRequest request;
          request.id = i;
          request.url = "http://" + hosts[i] + port + "/page";
          client->Start(request);
        }
        std::ostringstream out;
        std::vector<favorites::HttpAnswer> answers;
        while (answers.size() < hosts.size() && client->NowMs() < start + 15000) {
          const size_t had = answers.size();
          client->Wait(100, &answers);
          for (size_t i = had; i < answers.size(); ++i) {
            out << hosts[answers[i].id] << ' ' << static_cast<int>(answers[i].failure) << ' '
                << answers[i].status << ' ' << client->NowMs() - start << '\n';
          }
        }
        WriteFile(report, out.str());
        return 0;
      },
      {});
  ASSERT_EQ(status, 0) << "3: no network of its own, 4: no resolver, 5: no server";
  // host -> failure, status, milliseconds
  std::map<std::string, std::vector<long long>> got;
  const std::string lines = ReadFile(report);
  std::istringstream in(lines);
  std::string host;
  for (long long failure, status_code, ms; in >> host >> failure >> status_code >> ms;) {
    got[host] = {failure, status_code, ms};
  }
  using F = favorites::HttpFailure;
  ASSERT_EQ(got.size(), 4u) << lines;
  EXPECT_EQ(got["here.test"][0], static_cast<int>(F::kNone));
  EXPECT_EQ(got["here.test"][1], 200);
  EXPECT_LT(got["here.test"][2], 3000) << "held up by the resolver:\n" << lines;
  EXPECT_EQ(got["silent.test"][0], static_cast<int>(F::kTimeout));
  EXPECT_EQ(got["flaky.test"][0], static_cast<int>(F::kTimeout));
  EXPECT_EQ(got["gone.test"][0], static_cast<int>(F::kNoHost));
}

const std::vector<std::string> kNoProxy = {"no_proxy=*", "NO_PROXY=*", "http_proxy=",
                                           "https_proxy=", "HTTP_PROXY=", "HTTPS_PROXY=",
                                           "ALL_PROXY=", "all_proxy="};

// Waits, within a bound against a test that hangs, until the results file
// at `path` holds `count` results; returns them.
std::unordered_map<std::string, favorites::StoredResult> AwaitResults(const std::string& path,
                                                                      size_t count) {
  std::unordered_map<std::string, favorites::StoredResult> results;
  for (int i = 0; i < 400; ++i) {
    results = favorites::ParseResults(ReadFile(path));
    if (results.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return results;
}

// The report's lines as their fields.
std::vector<std::vector<std::string>> Fields(const std::string& out) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    lines.push_back(f);
  }
  return lines;
}

// The report without its reason column, whose words are the library's.
std::string WithoutReasons(const std::string& out) {
  std::string lines;
  for (const std::vector<std::string>& f : Fields(out)) {
    for (size_t i = 0; i < f.size(); ++i) {
      if (i == 2) continue;
      lines += f[i] + (i + 1 < f.size() ? "\t" : "\n");
    }
  }
  return lines;
}

// Each line comes out as soon as it and every line before it are known, in
// the tree's order: a link that gets no answer holds back the lines after
// it, though their results are in (and recorded) already.
TEST(CheckReport, LinesComeInTheTreesOrderAsSoonAsTheyAreKnown) {
  TestHttpServer server(1, 0, false);
  if (!server.missing().empty()) GTEST_SKIP() << server.missing();
  TempDir dir;
  const struct {
    const char* name;
    std::string url;
    const char* link_class;
    const char* reason;  // "*": the library's words, whatever they are
  } kLinks[] = {
      {"1 gone.url", server.Url("/status/404"), "gone", "-"},
      {"2 mail.url", "mailto:x@example.invalid", "skipped", "-"},
      {"3 stall.url", server.Url("/stall"), "timeout", "*"},
      {"4 ok.url", server.Url("/page"), "ok", "-"},
      {"5 no location.url", server.Url("/redirect/302"), "error", "redirect without Location"},
      {"6 again.url", server.Url("/page"), "ok", "-"},
  };
  for (const auto& link : kLinks) {
    WriteFile(dir / ("fav/" + std::string(link.name)), "[InternetShortcut]\r\nURL=" + link.url + "\r\n");
  }
  const std::string results = dir / "results";
  pindrel_testing::ProcessOptions options;
  options.env = kNoProxy;
  pindrel_testing::RunningProcess check(
      {PINDREL_CLI, "check", "--timeout=2", "--results=" + results, dir / "fav"}, options);
  ASSERT_TRUE(check.started());
  const std::string first = check.ReadLines(2, 20000);
  // Every answer but the stalled one's is in: still only the lines before it.
  const auto recorded = AwaitResults(results, 3);
  ASSERT_EQ(recorded.size(), 3u) << ReadFile(results);
  ASSERT_EQ(recorded.count(server.Url("/stall")), 0u);
  EXPECT_EQ(check.ReadAvailable(),
            "gone\t404\t-\t" + server.Url("/status/404") + "\t-\t1 gone.url\n"
            "skipped\t-\t-\tmailto:x@example.invalid\t-\t2 mail.url\n");

  const pindrel_testing::ProcessResult r = check.Wait();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto lines = Fields(r.out);
  ASSERT_EQ(lines.size(), std::size(kLinks)) << r.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 6u) << r.out;
    EXPECT_EQ(lines[i][0], kLinks[i].link_class) << kLinks[i].name;
    if (std::string(kLinks[i].reason) == "*") {
      EXPECT_NE(lines[i][2], "-") << kLinks[i].name;
      EXPECT_EQ(favorites::ParseResults(ReadFile(results)).at(kLinks[i].url).result.reason,
                lines[i][2]);
    } else {
      EXPECT_EQ(lines[i][2], kLinks[i].reason) << kLinks[i].name;
    }
    EXPECT_EQ(lines[i][3], kLinks[i].url);
    EXPECT_EQ(lines[i][5], kLinks[i].name);
  }
}

// Ctrl+C (or SIGTERM) stops the check: what was printed stays, the results
// file keeps every result that came, the message says how to go on, and the
// next run fetches only what is missing.
TEST(CheckReport, AnInterruptKeepsWhatWasPrintedAndRecorded) {
  TestHttpServer server(1, 0, false);
  if (!server.missing().empty()) GTEST_SKIP() << server.missing();
  TempDir dir;
  WriteFile(dir / "fav/1.url", "[InternetShortcut]\r\nURL=" + server.Url("/page/a") + "\r\n");
  WriteFile(dir / "fav/2.url", "[InternetShortcut]\r\nURL=" + server.Url("/stall") + "\r\n");
  WriteFile(dir / "fav/3.url", "[InternetShortcut]\r\nURL=" + server.Url("/status/410") + "\r\n");
  const std::string first_line = "ok\t200\t-\t" + server.Url("/page/a") + "\t-\t1.url\n";
  const std::string results = dir / "results";
  pindrel_testing::ProcessOptions options;
  options.env = kNoProxy;
  {
    pindrel_testing::RunningProcess check(
        {PINDREL_CLI, "check", "--timeout=60", "--results=" + results, dir / "fav"}, options);
    ASSERT_TRUE(check.started());
    EXPECT_EQ(check.ReadLines(1, 20000), first_line);
    ASSERT_EQ(AwaitResults(results, 2).size(), 2u);
    check.Signal(SIGINT);
    const pindrel_testing::ProcessResult r = check.Wait();
    EXPECT_EQ(r.exit_code, 130);
    EXPECT_EQ(r.out, first_line) << "the line held back stays unprinted";
    EXPECT_EQ(r.err, "pindrel-cli: interrupted; run the same command again to go on from '" +
                         results + "'\n");
  }
  const auto kept = favorites::ParseResults(ReadFile(results));
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept.count(server.Url("/status/410")), 1u);

  // A link added meanwhile gives the next run its sign of a network (the
  // stalled one alone would look like none).
  WriteFile(dir / "fav/4.url", "[InternetShortcut]\r\nURL=" + server.Url("/page/b") + "\r\n");
  server.ResetStats();
  const pindrel_testing::ProcessResult again = pindrel_testing::RunProcess(
      {PINDREL_CLI, "check", "--timeout=1", "--results=" + results, dir / "fav"}, options);
  EXPECT_EQ(again.exit_code, 0) << again.err;
  const auto lines = Fields(again.out);
  ASSERT_EQ(lines.size(), 4u) << again.out;
  EXPECT_EQ(lines[0][0], "ok");
  EXPECT_EQ(lines[1][0], "timeout");
  EXPECT_EQ(lines[2][0], "gone");
  EXPECT_EQ(lines[3][0], "ok");
  const pindrel_testing::ServerStats stats = server.Stats();
  EXPECT_EQ(stats.Count("HEAD /page/a") + stats.Count("HEAD /status/410") +
                stats.Count("GET /status/410"), 0)
      << "what was kept is not fetched again";
  EXPECT_EQ(stats.Count("HEAD /stall"), 1);

  // Without a results file the message says how to keep them; SIGTERM
  // stops the check alike.
  pindrel_testing::RunningProcess plain({PINDREL_CLI, "check", "--timeout=60", dir / "fav"},
                                        options);
  ASSERT_TRUE(plain.started());
  EXPECT_EQ(plain.ReadLines(1, 20000), first_line);
  plain.Signal(SIGTERM);
  const pindrel_testing::ProcessResult r = plain.Wait();
  EXPECT_EQ(r.exit_code, 143);
  EXPECT_EQ(r.err, "pindrel-cli: interrupted; add --results=FILE to keep results across runs\n");
}

// Gives loopback the further address `address` (as "lo:N", N from 1), so
// that servers of the test's own network may listen there. False when it
// cannot.
bool AddLoopbackAddress(int n, const char* address) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  ifreq alias{};
  std::snprintf(alias.ifr_name, sizeof alias.ifr_name, "lo:%d", n);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  inet_pton(AF_INET, address, &at.sin_addr);
  std::memcpy(&alias.ifr_addr, &at, sizeof at);
  bool done = ioctl(fd, SIOCSIFADDR, &alias) == 0;
  if (done) {
    sockaddr_in mask{};
    mask.sin_family = AF_INET;
    mask.sin_addr.s_addr = htonl(0xffffffffU);
    std::memcpy(&alias.ifr_netmask, &mask, sizeof mask);
    done = ioctl(fd, SIOCSIFNETMASK, &alias) == 0 && ioctl(fd, SIOCGIFFLAGS, &alias) == 0 &&
           (alias.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &alias) == 0);
  }
  close(fd);
  return done;
}

// A web server on `address`, on a thread of its own until the process
// ends: "/status/N" answers N, every other path 200, each on a connection
// of its own. Returns its port, 0 when it cannot listen.
int ServeOn(const char* address) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  inet_pton(AF_INET, address, &at.sin_addr);
  socklen_t size = sizeof at;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      listen(fd, 16) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
    return 0;
  }
  std::thread([fd] {
    for (;;) {
      const int c = accept(fd, nullptr, nullptr);
      if (c < 0) continue;
      std::string request;
      char block[1024];
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
        const ssize_t n = read(c, block, sizeof block);
        if (n <= 0) break;
        request.append(block, static_cast<size_t>(n));
      }
      const size_t path = request.find(" /status/");
      const std::string status = path == std::string::npos ? "200" : request.substr(path + 9, 3);
      const std::string answer =
          "HTTP/1.1 " + status + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      if (write(c, answer.data(), answer.size()) < 0) {}
      close(c);
    }
  }).detach();
  return ntohs(at.sin_port);
}

// pindrel-cli check in a network of the test's own: its resolver says "no
// such name" of every name but here.test (127.0.0.1); servers listen on
// 127.0.0.1 and 10.0.0.1 (local) and 192.0.2.1 (which stands for a public
// host). In each URL, "PORT" stands for the port of the server of its
// address (127.0.0.1's for a name), and "CLOSED" for a port where nothing
// listens. (Root only, for the network namespace.)
class CheckOffline : public ::testing::Test {
 protected:
  struct Run {
    int exit_code = -1;
    std::string out, err;
    std::string results;  // the results file, "" when none
    std::string exported;  // export --dead=drop --results of the same tree
  };

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "a network namespace needs root";
  }

  // Checks shortcuts to `urls` with the environment `env` added.
  Run Check(const std::vector<std::string>& urls, std::vector<std::string> env = {}) {
    const std::string report = dir_ / "report";
    const std::string results = dir_ / "results";
    std::filesystem::remove_all(dir_ / "fav");
    std::filesystem::remove(results);
    std::filesystem::remove(report + ".out");
    std::filesystem::remove(report + ".err");
    std::filesystem::remove(report + ".export");
    const int status = pindrel_testing::RunChild(
        [&] {
          if (!EnterNetworkWithOwnResolver(dir_)) return 3;
          if (!StartFakeResolver()) return 4;
          if (!AddLoopbackAddress(1, "192.0.2.1") || !AddLoopbackAddress(2, "10.0.0.1")) {
            return 5;
          }
          const int port = ServeOn("127.0.0.1");
          const int local10 = ServeOn("10.0.0.1");
          const int public_port = ServeOn("192.0.2.1");
          if (port == 0 || local10 == 0 || public_port == 0) return 6;
          for (size_t i = 0; i < urls.size(); ++i) {
            std::string url = urls[i];
            for (const auto& [name, value] :
                 std::vector<std::pair<std::string, std::string>>{
                     {"10.0.0.1:PORT", "10.0.0.1:" + std::to_string(local10)},
                     {"192.0.2.1:PORT", "192.0.2.1:" + std::to_string(public_port)},
                     {"PORT", std::to_string(port)},
                     {"CLOSED", "9"}}) {
              for (size_t at; (at = url.find(name)) != std::string::npos;) {
                url.replace(at, name.size(), value);
              }
            }
            WriteFile(dir_ / ("fav/" + std::to_string(i) + ".url"),
                      "[InternetShortcut]\r\nURL=" + url + "\r\n");
          }
          pindrel_testing::ProcessOptions options;
          options.env = {"no_proxy=", "NO_PROXY=", "http_proxy=", "https_proxy=",
                         "HTTP_PROXY=", "HTTPS_PROXY=", "ALL_PROXY=", "all_proxy="};
          options.env.insert(options.env.end(), env.begin(), env.end());
          const pindrel_testing::ProcessResult r = pindrel_testing::RunProcess(
              {PINDREL_CLI, "check", "--timeout=5", "--results", results, dir_ / "fav"},
              options);
          WriteFile(report + ".out", r.out);
          WriteFile(report + ".err", r.err);
          const pindrel_testing::ProcessResult exported = pindrel_testing::RunProcess(
              {PINDREL_CLI, "export", "--dead=drop", "--results", results, dir_ / "fav", "-"});
          WriteFile(report + ".export", exported.out);
          return r.exit_code;
        },
        {});
    Run run;
    run.exit_code = status;
    EXPECT_LT(status, 3) << "3: no network of its own, 4: no resolver, 5: no address, "
                            "6: no server";
    run.out = ReadFile(report + ".out");
    run.err = ReadFile(report + ".err");
    if (std::filesystem::exists(results)) run.results = ReadFile(results);
    run.exported = ReadFile(report + ".export");
    return run;
  }

  TempDir dir_;
};

// Names the resolver says do not exist, and only a local host answers: a
// machine cut off from the internet. Nothing is marked dead, no no-host
// result is recorded (the local host's is), and an export that drops dead
// links afterwards keeps every one.
TEST_F(CheckOffline, OnlyLocalHostsAnsweredIsNoInternet) {
  for (const char* local : {"http://127.0.0.1:PORT/status/404", "http://10.0.0.1:PORT/page"}) {
    const Run r = Check({"http://gone.test/a", "http://vanished.example/b", local});
    EXPECT_EQ(r.exit_code, 1) << local;
    EXPECT_EQ(r.err,
              "pindrel-cli: no internet: only local hosts answered; nothing was marked dead\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.results.find("no-host"), std::string::npos) << r.results;
    EXPECT_EQ(favorites::ParseResults(r.results).size(), 1u) << r.results;
    for (const char* name : {"gone.test/a", "vanished.example/b"}) {
      EXPECT_NE(r.exported.find(name), std::string::npos) << name << "\n" << r.exported;
    }
  }
}

// The same with a public host answering too: the vanished names are
// no-host, recorded, and dropped by the export.
TEST_F(CheckOffline, APublicHostAnsweringMakesNoHostCount) {
  const Run r = Check({"http://gone.test/a", "http://vanished.example/b",
                       "http://127.0.0.1:PORT/page", "http://192.0.2.1:PORT/"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string shown = WithoutReasons(r.out);
  EXPECT_NE(shown.find("no-host\t-\thttp://gone.test/a\t-\t0.url\n"), std::string::npos) << r.out;
  EXPECT_NE(shown.find("no-host\t-\thttp://vanished.example/b\t-\t1.url\n"),
            std::string::npos) << r.out;
  EXPECT_NE(shown.find("ok\t200\thttp://192.0.2.1:"), std::string::npos) << r.out;
  EXPECT_EQ(favorites::ParseResults(r.results).size(), 4u) << r.results;
  EXPECT_EQ(r.exported.find("gone.test"), std::string::npos) << r.exported;
  EXPECT_NE(r.exported.find("192.0.2.1"), std::string::npos) << r.exported;
}

// Every name resolved: the verdicts stand, whatever hosts answered; with
// nothing answering at all, the run is "no network" as ever.
TEST_F(CheckOffline, NamesThatResolveKeepTheirVerdicts) {
  const Run r = Check({"http://here.test:PORT/page", "http://127.0.0.1:PORT/status/404",
                       "http://10.0.0.1:PORT/status/410", "http://127.0.0.1:CLOSED/"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string shown = WithoutReasons(r.out);
  EXPECT_NE(shown.find("ok\t200\thttp://here.test:"), std::string::npos) << r.out;
  EXPECT_NE(shown.find("gone\t404\thttp://127.0.0.1:"), std::string::npos) << r.out;
  EXPECT_NE(shown.find("gone\t410\thttp://10.0.0.1:"), std::string::npos) << r.out;
  EXPECT_NE(shown.find("unreachable\t-\thttp://127.0.0.1:9/"), std::string::npos) << r.out;
  EXPECT_EQ(favorites::ParseResults(r.results).size(), 4u) << r.results;

  const Run none = Check({"http://gone.test/a", "http://127.0.0.1:CLOSED/"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err,
            "pindrel-cli: no network: no link could be reached; nothing was marked dead\n");
  EXPECT_EQ(none.results, "");
}

// A proxy that cannot be reached is named, without its user name and
// password, with the system's reason; nothing is recorded. Its name not
// resolving is named alike.
TEST_F(CheckOffline, AProxyThatCannotBeReachedIsNamed) {
  const std::vector<std::string> urls = {"http://192.0.2.1:PORT/", "http://gone.test/a",
                                         "https://192.0.2.1:PORT/"};
  const Run refused =
      Check(urls, {"http_proxy=http://someone:secret@127.0.0.1:9", "https_proxy=127.0.0.1:9"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "pindrel-cli: cannot reach the proxy 'http://127.0.0.1:9': Connection refused\n");
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.results, "");

  const Run no_name = Check(urls, {"http_proxy=http://proxy.gone.test:3128",
                                     "https_proxy=http://proxy.gone.test:3128"});
  EXPECT_EQ(no_name.exit_code, 1);
  EXPECT_EQ(no_name.err, "pindrel-cli: cannot reach the proxy 'http://proxy.gone.test:3128': "
                         "Couldn't resolve proxy name\n");
  EXPECT_EQ(no_name.results, "");
}

}  // namespace
