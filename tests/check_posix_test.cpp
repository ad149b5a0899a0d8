// The link check on POSIX systems: the proxy settings of the environment,
// and a resolver that gives no answer.

#include <sched.h>

#include <gtest/gtest.h>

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

}  // namespace
