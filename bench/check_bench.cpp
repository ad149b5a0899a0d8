// The link check's benchmark: pindrel-cli check over a tree of links to the
// scripted test server on many loopback addresses, each answer delayed by
// the server. Prints the time against the bound that the delay and the job
// count set (links x delay / jobs), the most requests the server saw at once
// on one address against --per-host, and the peak memory. Prints figures;
// never fails on a slow machine.
//
//   pindrel-check-bench [--links N] [--hosts H] [--delay MS] [--jobs J]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "http_server.h"
#include "process.h"
#include "testing.h"

namespace {

int Arg(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int links = Arg(argc, argv, "--links", 5000);
  const int hosts = Arg(argc, argv, "--hosts", 200);
  const int delay_ms = Arg(argc, argv, "--delay", 50);
  const int jobs = Arg(argc, argv, "--jobs", 32);
  const int per_host = 2;

  pindrel_testing::TestHttpServer server(hosts, delay_ms, false);
  if (!server.missing().empty()) {
    std::fprintf(stderr, "pindrel-check-bench: %s\n", server.missing().c_str());
    return 1;
  }
  pindrel_testing::TempDir dir;
  // 50 links a folder; the hosts in a scrambled order, as a real folder
  // mixes sites, every link distinct.
  unsigned state = 12345;
  for (int i = 0; i < links; ++i) {
    state = state * 1103515245u + 12345u;
    const int host = static_cast<int>((state >> 8) % static_cast<unsigned>(hosts)) + 1;
    pindrel_testing::WriteFile(
        dir / ("fav/f" + std::to_string(i / 50) + "/l" + std::to_string(i) + ".url"),
        "[InternetShortcut]\r\nURL=" + server.Url("/page/" + std::to_string(i), host) +
            "\r\n");
  }
  server.ResetStats();

  pindrel_testing::ProcessOptions options;
  options.env = {"no_proxy=*", "NO_PROXY=*"};
  const pindrel_testing::ProcessResult r = pindrel_testing::RunProcess(
      {PINDREL_CLI, "check", "--summary", "--jobs=" + std::to_string(jobs),
       "--per-host=" + std::to_string(per_host), dir / "fav"},
      options);
  if (r.exit_code != 0) {
    std::fprintf(stderr, "pindrel-check-bench: the check failed: %s\n", r.err.c_str());
    return 1;
  }
  const pindrel_testing::ServerStats stats = server.Stats();
  int most_on_a_host = 0;
  for (const auto& [address, most] : stats.most_running) {
    most_on_a_host = std::max(most_on_a_host, most);
  }
  const double bound = links * delay_ms / 1000.0 / jobs;
  std::printf("check: %d links on %d hosts, %d ms a request, --jobs %d\n", links, hosts,
              delay_ms, jobs);
  std::printf("  %s", r.out.c_str());
  std::printf("  requests %d, %.0f a second\n", stats.Total(), stats.Total() / r.seconds);
  std::printf("  time %.2f s, bound %.2f s, ratio %.3f\n", r.seconds, bound,
              r.seconds / bound);
  std::printf("  most at once on one host %d (limit %d)%s\n", most_on_a_host, per_host,
              most_on_a_host > per_host ? "  EXCEEDED" : "");
  std::printf("  peak memory %.1f MiB\n", r.max_rss_kib / 1024.0);
  return 0;
}
