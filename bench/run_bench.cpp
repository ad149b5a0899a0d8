// Times pindrel-cli's scan and generate on a synthetic favorites tree against
// a floor measured in the same run (a bare readdir/open/read/close loop that
// writes as much output; FindFirstFileExW, CreateFileW and ReadFile on
// Windows), and reports each ratio and the peak memory; and the export of
// three copies of the tree merged into one (the default dedupe) against
// three times the floor of one; and how fast `pindrel-cli --version` starts
// against a C program that prints one line. Prints figures; never fails on
// a slow machine.
//
//   pindrel-bench [--shortcuts N] [--folders F] [--depth D] [--runs R]
//                 [--tree-page FILE]
//
// --tree-page keeps the tree page of the large tree in FILE, for timing its
// search in a browser.

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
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

const char* StringArg(int argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  }
  return nullptr;
}


struct Options {
  long shortcuts, folders, depth;
  int runs;
  const char* tree_page;  // where to keep the tree page, or null
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  o.shortcuts = Arg(argc, argv, "--shortcuts", 100000);
  o.folders = Arg(argc, argv, "--folders", 3300);
  o.depth = Arg(argc, argv, "--depth", 6);
  o.runs = static_cast<int>(std::max(1L, Arg(argc, argv, "--runs", 5)));
  o.tree_page = StringArg(argc, argv, "--tree-page");
  return o;
}

// The folders of one run, all under `work`.
struct Trees {
  std::string work, tree, empty, small, out;
  // The tree and two more copies of it, as backups of one machine would be.
  std::vector<std::string> copies;
};

Trees MakeTrees(const Options& o, const std::string& work) {
  Trees t{work, work + "/tree", work + "/empty", work + "/small", work + "/out", {}};
  std::filesystem::create_directory(t.empty);
  const auto generate = [&](const std::string& folder, long shortcuts) {
    Run({PINDREL_GEN, folder, std::to_string(shortcuts), std::to_string(o.folders),
         std::to_string(o.depth)}, "");
  };
  generate(t.tree, o.shortcuts);
  generate(t.small, std::max(1L, o.shortcuts / 10));
  // The same arguments give the same tree.
  t.copies = {t.tree, work + "/copy2", work + "/copy3"};
  for (size_t i = 1; i < t.copies.size(); ++i) generate(t.copies[i], o.shortcuts);
  return t;
}

std::vector<std::string> MergedExport(const Trees& t) {
  std::vector<std::string> args = {PINDREL_CLI, "export"};
  args.insert(args.end(), t.copies.begin(), t.copies.end());
  args.push_back(t.out);
  return args;
}

// How many bytes each command writes for the tree.
struct OutputBytes {
  std::uintmax_t scan, page, bookmarks, tree_page, merged;
};

// The first runs warm the cache and tell how much each command writes.
OutputBytes MeasureOutputs(const Trees& t) {
  const auto size_after = [&](const std::vector<std::string>& args, bool to_stdout) {
    Run(args, to_stdout ? t.out : "");
    return std::filesystem::file_size(t.out);
  };
  OutputBytes b;
  b.scan = size_after({PINDREL_CLI, "scan", t.tree}, true);
  b.page = size_after({PINDREL_CLI, "generate", t.tree, t.out}, false);
  b.bookmarks = size_after({PINDREL_CLI, "export", t.tree, t.out}, false);
  b.tree_page = size_after({PINDREL_CLI, "generate", "--style=tree", t.tree, t.out}, false);
  b.merged = size_after(MergedExport(t), false);
  return b;
}

// Each command of the large tree and its floor, run after one another so
// that a busy moment of the machine falls on both sides.
struct TreeSamples {
  std::vector<Sample> start, floor_scan, scan, floor_page, floor_page128, page;
  std::vector<Sample> floor_export, exported, floor_export3, merged, floor_tree, tree_page;
};

TreeSamples TimeCommands(const Options& o, const Trees& t, const OutputBytes& b) {
  const std::string files = std::to_string(o.shortcuts);
  const auto floor = [&](std::uintmax_t bytes, const char* block = nullptr) {
    std::vector<std::string> args = {PINDREL_FLOOR, t.tree, t.out, std::to_string(bytes),
                                     files};
    if (block != nullptr) args.push_back(block);
    return Run(args, "");
  };
  const std::vector<std::string> merged_export = MergedExport(t);
  TreeSamples s;
  for (int i = 0; i < o.runs; ++i) {
    s.start.push_back(Run({PINDREL_FLOOR, t.empty, t.out, "0", "0"}, ""));
    s.floor_scan.push_back(floor(b.scan));
    s.scan.push_back(Run({PINDREL_CLI, "scan", t.tree}, t.out));
    s.floor_page.push_back(floor(b.page));
    s.page.push_back(Run({PINDREL_CLI, "generate", t.tree, t.out}, ""));
    s.floor_page128.push_back(floor(b.page, "128"));
    s.floor_export.push_back(floor(b.bookmarks));
    s.exported.push_back(Run({PINDREL_CLI, "export", t.tree, t.out}, ""));
    // Three times the floor of one tree: what reading the three copies and
    // writing each one's file would take at least.
    const Sample f = floor(b.bookmarks);
    s.floor_export3.push_back(Sample{3 * f.seconds, f.max_rss_kib});
    s.merged.push_back(Run(merged_export, ""));
    s.floor_tree.push_back(floor(b.tree_page));
    s.tree_page.push_back(Run({PINDREL_CLI, "generate", "--style=tree", t.tree, t.out}, ""));
  }
  return s;
}

void PrintRss(long max_rss_kib) {
  if (max_rss_kib > 0) {
    std::printf("%8.1f MiB", static_cast<double>(max_rss_kib) / 1024);
  } else {
    std::printf("%12s", "-");  // where the system does not tell
  }
}

// The table of each command against its floor.
void PrintTable(const TreeSamples& s) {
  const double st = Median(s.start).seconds;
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
    } else {
      PrintRss(p.max_rss_kib);
      std::printf("\n");
    }
  };
  row("scan", s.floor_scan, s.scan, nullptr);
  row("generate", s.floor_page, s.page, nullptr);
  // The page goes out in 128-byte blocks by design; this floor does the same.
  row("generate", s.floor_page128, s.page, "(floor writing 128-byte blocks too)");
  row("export", s.floor_export, s.exported, nullptr);
  // A first walk counts each folder's links from its listing alone.
  row("tree page", s.floor_tree, s.tree_page, nullptr);
  // The start of a process is in each of the three floors but in the merged
  // run once: the net ratio takes it out of each.
  const Sample f = Median(s.floor_export3), p = Median(s.merged);
  std::printf("%-10s %9.3f %9.3f %7.2f %7.2f %7.2f ", "export x3", f.seconds, p.seconds,
              p.seconds / f.seconds,
              f.seconds > 3 * st ? (p.seconds - st) / (f.seconds - 3 * st) : 0.0,
              Best(s.merged) / Best(s.floor_export3));
  PrintRss(p.max_rss_kib);
  std::printf("  (three copies merged, against three times the floor of one)\n");
}

// `pindrel-cli --version` against a C program that prints one line: what
// every command pays to start. Many runs of each, one after the other.
void PrintStart(const Options& o, const Trees& t) {
  std::vector<Sample> c_program, version;
  for (int i = 0; i < 20 * o.runs; ++i) {
    c_program.push_back(Run({PINDREL_PRINT_LINE}, t.out));
    version.push_back(Run({PINDREL_CLI, "--version"}, t.out));
  }
  const Sample c = Median(c_program), v = Median(version);
  std::printf("%-10s %9.4f %9.4f %7.2f %7s %7.2f ", "--version", c.seconds, v.seconds,
              v.seconds / c.seconds, "", Best(version) / Best(c_program));
  PrintRss(v.max_rss_kib);
  std::printf("  (against a C program that prints a line");
  if (c.max_rss_kib > 0) {
    std::printf(", %.1f MiB", static_cast<double>(c.max_rss_kib) / 1024);
  }
  std::printf(")\n");
}

// The window's Scan, a whole process each time like the command line's.
void PrintWindow([[maybe_unused]] const Options& o, [[maybe_unused]] const Trees& t,
                 [[maybe_unused]] const TreeSamples& s) {
#ifdef PINDREL_WINDOW_SCAN
#ifndef _WIN32
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
  std::vector<Sample> window;
  for (int i = 0; i < o.runs; ++i) {
    window.push_back(Run({PINDREL_WINDOW_SCAN, t.tree}, t.out));
  }
  const Sample scan = Median(s.scan), w = Median(window);
  std::printf("%-10s %9.3f %9.3f %7.2f %8.1f MiB   (window Scan against pindrel-cli scan)\n",
              "window", scan.seconds, w.seconds, w.seconds / scan.seconds,
              static_cast<double>(w.max_rss_kib) / 1024);
#endif
}

// Peak memory where the tree has a tenth of the shortcuts in as many folders.
void PrintSmallTree(const Trees& t) {
  const Sample scan = Run({PINDREL_CLI, "scan", t.small}, t.out);
  const Sample page = Run({PINDREL_CLI, "generate", t.small, t.out}, "");
  const Sample exported = Run({PINDREL_CLI, "export", t.small, t.out}, "");
  const Sample tree_page = Run({PINDREL_CLI, "generate", "--style=tree", t.small, t.out}, "");
  if (scan.max_rss_kib <= 0) return;  // where the system does not tell
  std::printf("peak RSS with a tenth of the shortcuts, same folders: scan %.1f MiB, "
              "generate %.1f MiB, export %.1f MiB, tree page %.1f MiB\n",
              static_cast<double>(scan.max_rss_kib) / 1024,
              static_cast<double>(page.max_rss_kib) / 1024,
              static_cast<double>(exported.max_rss_kib) / 1024,
              static_cast<double>(tree_page.max_rss_kib) / 1024);
}

void PrintOutputBytes(const OutputBytes& b) {
  std::printf("output: listing %llu bytes, page %llu bytes, bookmarks %llu bytes, "
              "tree page %llu bytes, three copies merged %llu bytes\n",
              static_cast<unsigned long long>(b.scan),
              static_cast<unsigned long long>(b.page),
              static_cast<unsigned long long>(b.bookmarks),
              static_cast<unsigned long long>(b.tree_page),
              static_cast<unsigned long long>(b.merged));
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const std::string work = MakeWorkFolder();
  if (work.empty()) {
    std::fprintf(stderr, "pindrel-bench: cannot make a temporary folder\n");
    return 1;
  }
  const Trees trees = MakeTrees(options, work);
  const OutputBytes bytes = MeasureOutputs(trees);
  const TreeSamples samples = TimeCommands(options, trees, bytes);

  std::printf("tree: %ld shortcuts in %ld folders, depth up to %ld; median of %d runs\n",
              options.shortcuts, options.folders + 1, options.depth, options.runs);
  PrintTable(samples);
  PrintWindow(options, trees, samples);
  PrintStart(options, trees);
  PrintSmallTree(trees);
  PrintOutputBytes(bytes);
  if (options.tree_page != nullptr) {
    Run({PINDREL_CLI, "generate", "--style=tree", trees.tree, options.tree_page}, "");
    std::printf("tree page kept in %s\n", options.tree_page);
  }
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  return 0;
}
