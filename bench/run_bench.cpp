// Times pindrel-cli's scan and generate on a synthetic favorites tree against
// a floor measured in the same run (a bare readdir/open/read/close loop that
// writes as much output; FindFirstFileExW, CreateFileW and ReadFile on
// Windows), and reports each ratio and the peak memory; and the export of
// three copies of the tree merged into one (the default dedupe) against
// three times the floor of one. Prints figures; never fails on a slow
// machine.
//
//   pindrel-bench [--shortcuts N] [--folders F] [--depth D] [--runs R]

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "process.h"

namespace {

struct Sample {
  double seconds;
  long max_rss_kib;
};

// Runs `args` with standard output into `out` (or inherited when empty).
Sample Run(std::vector<std::string> args, const std::string& out) {
  pindrel_testing::ProcessOptions options;
  options.out = out.empty() ? pindrel_testing::Stdout::kInherit
                            : pindrel_testing::Stdout::kFile;
  options.file = out;
  options.capture_err = false;
  const pindrel_testing::ProcessResult r = pindrel_testing::RunProcess(args, options);
  if (r.exit_code != 0) {
    std::fprintf(stderr, "pindrel-bench: %s failed\n", args[0].c_str());
    std::exit(1);
  }
  return Sample{r.seconds, r.max_rss_kib};
}

Sample Median(std::vector<Sample> samples) {
  std::sort(samples.begin(), samples.end(),
            [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
  Sample m = samples[samples.size() / 2];
  for (const Sample& s : samples) m.max_rss_kib = std::max(m.max_rss_kib, s.max_rss_kib);
  return m;
}

// A fresh folder under the system's temporary folder, or "".
std::string MakeWorkFolder() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("pindrel-bench-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) return path.string();
  }
  return "";
}

double Best(const std::vector<Sample>& samples) {
  double best = samples.front().seconds;
  for (const Sample& s : samples) best = std::min(best, s.seconds);
  return best;
}

long Arg(int argc, char** argv, const char* name, long fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::atol(argv[i + 1]);
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const long shortcuts = Arg(argc, argv, "--shortcuts", 100000);
  const long folders = Arg(argc, argv, "--folders", 3300);
  const long depth = Arg(argc, argv, "--depth", 6);
  const int runs = static_cast<int>(std::max(1L, Arg(argc, argv, "--runs", 5)));

  const std::string work = MakeWorkFolder();
  if (work.empty()) {
    std::fprintf(stderr, "pindrel-bench: cannot make a temporary folder\n");
    return 1;
  }
  const std::string tree = work + "/tree";
  const std::string empty = work + "/empty";
  std::filesystem::create_directory(empty);
  const std::string small = work + "/small";
  const std::string out = work + "/out";
  Run({PINDREL_GEN, tree, std::to_string(shortcuts), std::to_string(folders),
       std::to_string(depth)}, "");
  Run({PINDREL_GEN, small, std::to_string(std::max(1L, shortcuts / 10)),
       std::to_string(folders), std::to_string(depth)}, "");
  // Two more copies of the tree, as backups of one machine would be: the
  // same arguments give the same tree.
  const std::vector<std::string> copies = {tree, work + "/copy2", work + "/copy3"};
  for (size_t i = 1; i < copies.size(); ++i) {
    Run({PINDREL_GEN, copies[i], std::to_string(shortcuts), std::to_string(folders),
         std::to_string(depth)}, "");
  }
  std::vector<std::string> merged_export = {PINDREL_CLI, "export"};
  merged_export.insert(merged_export.end(), copies.begin(), copies.end());
  merged_export.push_back(out);

  // The first runs warm the cache and tell how much each command writes.
  Run({PINDREL_CLI, "scan", tree}, out);
  const auto scan_bytes = std::filesystem::file_size(out);
  Run({PINDREL_CLI, "generate", tree, out}, "");
  const auto page_bytes = std::filesystem::file_size(out);
  Run({PINDREL_CLI, "export", tree, out}, "");
  const auto export_bytes = std::filesystem::file_size(out);
  Run(merged_export, "");
  const auto merged_bytes = std::filesystem::file_size(out);
  const std::string files = std::to_string(shortcuts);

  std::vector<Sample> start, floor_scan, scan, floor_page, floor_page128, page;
  std::vector<Sample> floor_export, exported, floor_export3, merged;
  for (int i = 0; i < runs; ++i) {
    start.push_back(Run({PINDREL_FLOOR, empty, out, "0", "0"}, ""));
    floor_scan.push_back(Run({PINDREL_FLOOR, tree, out, std::to_string(scan_bytes), files}, ""));
    scan.push_back(Run({PINDREL_CLI, "scan", tree}, out));
    floor_page.push_back(Run({PINDREL_FLOOR, tree, out, std::to_string(page_bytes), files}, ""));
    page.push_back(Run({PINDREL_CLI, "generate", tree, out}, ""));
    floor_page128.push_back(Run({PINDREL_FLOOR, tree, out, std::to_string(page_bytes), files, "128"}, ""));
    floor_export.push_back(Run({PINDREL_FLOOR, tree, out, std::to_string(export_bytes), files}, ""));
    exported.push_back(Run({PINDREL_CLI, "export", tree, out}, ""));
    // Three times the floor of one tree: what reading the three copies and
    // writing each one's file would take at least.
    const Sample f = Run({PINDREL_FLOOR, tree, out, std::to_string(export_bytes), files}, "");
    floor_export3.push_back(Sample{3 * f.seconds, f.max_rss_kib});
    merged.push_back(Run(merged_export, ""));
  }
  const double st = Median(start).seconds;
  const Sample s_small = Run({PINDREL_CLI, "scan", small}, out);
  const Sample p_small = Run({PINDREL_CLI, "generate", small, out}, "");
  const Sample e_small = Run({PINDREL_CLI, "export", small, out}, "");

  std::printf("tree: %ld shortcuts in %ld folders, depth up to %ld; median of %d runs\n",
              shortcuts, folders + 1, depth, runs);
  // Starting a process (under wine, a large part of each run) is in both
  // sides of every ratio; the net ratio leaves it out of both.
  auto net = [st](double pindrel, double floor) {
    return floor > st ? (pindrel - st) / (floor - st) : 0.0;
  };
  // The best runs, too: on a busy machine the fastest run of each side is
  // the one least disturbed by others.
  std::printf("starting a process that does nothing: %.3f s\n", st);
  std::printf("%-10s %9s %9s %7s %7s %7s %12s\n", "command", "floor s", "pindrel s",
              "ratio", "net", "best", "peak RSS");
  auto row = [&](const char* command, const std::vector<Sample>& floor,
                 const std::vector<Sample>& pindrel, const char* note) {
    const Sample f = Median(floor), p = Median(pindrel);
    std::printf("%-10s %9.3f %9.3f %7.2f %7.2f %7.2f ", command, f.seconds,
                p.seconds, p.seconds / f.seconds, net(p.seconds, f.seconds),
                Best(pindrel) / Best(floor));
    if (note != nullptr) {
      std::printf("  %s\n", note);
    } else if (p.max_rss_kib > 0) {
      std::printf("%8.1f MiB\n", static_cast<double>(p.max_rss_kib) / 1024);
    } else {
      std::printf("%12s\n", "-");  // where the system does not tell
    }
  };
  row("scan", floor_scan, scan, nullptr);
  row("generate", floor_page, page, nullptr);
  // The page goes out in 128-byte blocks by design; this floor does the same.
  row("generate", floor_page128, page, "(floor writing 128-byte blocks too)");
  row("export", floor_export, exported, nullptr);
  // The start of a process is in each of the three floors but in the merged
  // run once: the net ratio takes it out of each.
  {
    const Sample f = Median(floor_export3), p = Median(merged);
    std::printf("%-10s %9.3f %9.3f %7.2f %7.2f %7.2f ", "export x3", f.seconds, p.seconds,
                p.seconds / f.seconds,
                f.seconds > 3 * st ? (p.seconds - st) / (f.seconds - 3 * st) : 0.0,
                Best(merged) / Best(floor_export3));
    if (p.max_rss_kib > 0) {
      std::printf("%8.1f MiB", static_cast<double>(p.max_rss_kib) / 1024);
    } else {
      std::printf("%12s", "-");
    }
    std::printf("  (three copies merged, against three times the floor of one)\n");
  }
#ifdef PINDREL_WINDOW_SCAN
  // The window's Scan, a whole process each time like the command line's.
#ifndef _WIN32
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
  std::vector<Sample> window;
  for (int i = 0; i < runs; ++i) {
    window.push_back(Run({PINDREL_WINDOW_SCAN, tree}, out));
  }
  const Sample s = Median(scan), w = Median(window);
  std::printf("%-10s %9.3f %9.3f %7.2f %8.1f MiB   (window Scan against pindrel-cli scan)\n",
              "window", s.seconds, w.seconds, w.seconds / s.seconds,
              static_cast<double>(w.max_rss_kib) / 1024);
#endif
  if (s_small.max_rss_kib > 0) {  // where the system tells
    std::printf("peak RSS with a tenth of the shortcuts, same folders: scan %.1f MiB, "
                "generate %.1f MiB, export %.1f MiB\n",
                static_cast<double>(s_small.max_rss_kib) / 1024,
                static_cast<double>(p_small.max_rss_kib) / 1024,
                static_cast<double>(e_small.max_rss_kib) / 1024);
  }
  std::printf("output: listing %llu bytes, page %llu bytes, bookmarks %llu bytes, "
              "three copies merged %llu bytes\n",
              static_cast<unsigned long long>(scan_bytes),
              static_cast<unsigned long long>(page_bytes),
              static_cast<unsigned long long>(export_bytes),
              static_cast<unsigned long long>(merged_bytes));
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  return 0;
}
