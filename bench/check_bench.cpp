// The link check's benchmark: pindrel-cli check over a tree of links to the
// scripted test server on many loopback addresses, each answer delayed by
// the server. Prints the time against the bound that the delay and the job
// count set (links x delay / jobs), the most requests the server saw at once
// on one address against --per-host, and the peak memory. Prints figures;
// never fails on a slow machine.
//
//   pindrel-check-bench [--links N] [--hosts H] [--delay MS] [--jobs J] [--runs R]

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

struct Outcome {
  double seconds = 0;
  long max_rss_kib = 0;
  int requests = 0;
  int most_on_a_host = 0;
  std::string summary;
};

// One check of `links` links spread over `hosts` addresses of a fresh
// server that delays each answer `delay_ms`.
Outcome RunOnce(int links, int hosts, int delay_ms, int jobs, int per_host) {
  pindrel_testing::TestHttpServer server(hosts, delay_ms, false);
  if (!server.missing().empty()) {
    std::fprintf(stderr, "pindrel-check-bench: %s\n", server.missing().c_str());
    std::exit(1);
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
    std::exit(1);
  }
  const pindrel_testing::ServerStats stats = server.Stats();
  Outcome o;
  o.seconds = r.seconds;
  o.max_rss_kib = r.max_rss_kib;
  o.requests = stats.Total();
  o.summary = r.out;
  for (const auto& [address, most] : stats.most_running) {
    o.most_on_a_host = std::max(o.most_on_a_host, most);
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const int links = Arg(argc, argv, "--links", 5000);
  const int hosts = Arg(argc, argv, "--hosts", 200);
  const int delay_ms = Arg(argc, argv, "--delay", 50);
  const int jobs = Arg(argc, argv, "--jobs", 32);
  const int runs = std::max(1, Arg(argc, argv, "--runs", 3));
  const int per_host = 2;

  // What the machine, the server and the check cost without any delay.
  const Outcome bare = RunOnce(links, hosts, 0, jobs, per_host);
  std::vector<Outcome> outcomes;
  for (int i = 0; i < runs; ++i) {
    outcomes.push_back(RunOnce(links, hosts, delay_ms, jobs, per_host));
  }
  std::sort(outcomes.begin(), outcomes.end(),
            [](const Outcome& a, const Outcome& b) { return a.seconds < b.seconds; });
  const Outcome& median = outcomes[outcomes.size() / 2];
  long peak = bare.max_rss_kib;
  int most = bare.most_on_a_host;
  for (const Outcome& o : outcomes) {
    peak = std::max(peak, o.max_rss_kib);
    most = std::max(most, o.most_on_a_host);
  }
  const double bound = links * delay_ms / 1000.0 / jobs;
  std::printf("check: %d links on %d hosts, %d ms an answer, --jobs %d, %d runs\n", links,
              hosts, delay_ms, jobs, runs);
  std::printf("  classes: ");
  for (const char c : median.summary) std::putchar(c == '\n' ? ' ' : c);
  std::printf("\n  requests a run %d\n", median.requests);
  std::printf("  without delay %.2f s (%.0f requests a second)\n", bare.seconds,
              bare.requests / bare.seconds);
  std::printf("  median %.2f s, best %.2f s, bound %.2f s: ratio %.3f (best %.3f)\n",
              median.seconds, outcomes.front().seconds, bound, median.seconds / bound,
              outcomes.front().seconds / bound);
  std::printf("  most at once on one host %d (limit %d)%s\n", most, per_host,
              most > per_host ? "  EXCEEDED" : "");
  std::printf("  peak memory %.1f MiB\n", static_cast<double>(peak) / 1024.0);
  return 0;
}
