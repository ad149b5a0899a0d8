// The link check on POSIX systems: the proxy settings of the environment,
// a resolver that gives no answer, and the HTTP module that pindrel-cli
// loads only to check links.

#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_testing.h"
#include "http_client.h"
#include "http_server.h"
#include "testing.h"

namespace {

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
  EXPECT_EQ(r.out, "ok\t200\thttp://site.invalid/page\t-\ta.url\n"
                   "gone\t410\t" + server.Url("/status/410") + "\t-\tb.url\n");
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
    EXPECT_EQ(check.out, "gone\t410\t" + server.Url("/status/410") + "\t-\ta.url\n");
  }
}

}  // namespace
