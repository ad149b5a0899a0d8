// Runs pindrel-cli over hostile trees and prints what each took, its peak
// memory and whether it behaved: a tree deeper than the path limit, a folder
// of 200,000 entries, a farm of links between folders, a 1 GB sparse shortcut
// and one of random bytes. Figures only; exits 1 if a run misbehaved.
//
//   pindrel-stress [--small] [--cli PATH]

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "process.h"

namespace {

struct Outcome {
  int exit_code;
  double seconds;
  long max_rss_kib;
  size_t lines;  // of standard output
  size_t problems;  // lines on standard error
};

Outcome RunCli(const std::string& cli, const std::string& dir, const std::string& out) {
  pindrel_testing::ProcessOptions options;
  options.out = pindrel_testing::Stdout::kFile;
  options.file = out;
  const pindrel_testing::ProcessResult r =
      pindrel_testing::RunProcess({cli, "scan", dir}, options);
  Outcome o{r.exit_code >= 0 ? r.exit_code : 128 + r.signal, r.seconds,
            r.max_rss_kib, 0, 0};
  for (const char c : r.err) o.problems += c == '\n';
  FILE* f = std::fopen(out.c_str(), "rb");
  for (int c; f && (c = std::fgetc(f)) != EOF;) o.lines += c == '\n';
  if (f) std::fclose(f);
  return o;
}

void Shortcut(int dir_fd, const std::string& name, const std::string& url) {
  const int fd = openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string text = "[InternetShortcut]\r\nURL=" + url + "\r\n";
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::perror(name.c_str());
    std::exit(1);
  }
  close(fd);
}

// A chain of `levels` folders "d" with a shortcut every 100 levels, made
// relative to each parent so it can pass the path limit.
void MakeDeep(const std::string& root, int levels) {
  mkdir(root.c_str(), 0755);
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 1; level <= levels; ++level) {
    mkdirat(fd, "d", 0755);
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    if (level % 100 == 0) Shortcut(fd, "x.url", "https://deep.example/" + std::to_string(level));
  }
  close(fd);
}

void MakeWide(const std::string& root, int entries) {
  mkdir(root.c_str(), 0755);
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < entries; ++i) {
    Shortcut(fd, "site " + std::to_string(i) + ".url", "https://example.org/" + std::to_string(i));
  }
  close(fd);
}

void MakeFarm(const std::string& root, int folders) {
  mkdir(root.c_str(), 0755);
  for (int i = 0; i < folders; ++i) {
    const std::string folder = root + "/F" + std::to_string(i);
    mkdir(folder.c_str(), 0755);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    Shortcut(fd, "s.url", "https://farm.example/" + std::to_string(i));
    symlinkat("..", fd, "up");
    for (int j = 0; j < folders; ++j) {
      if (j != i) symlinkat(("../F" + std::to_string(j)).c_str(), fd, ("to" + std::to_string(j)).c_str());
    }
    close(fd);
  }
}

void MakeHuge(const std::string& root) {
  mkdir(root.c_str(), 0755);
  const std::string sparse = root + "/x.url";
  const int fd = open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const char head[] = "[InternetShortcut]\r\nURL=https://huge.example/\r\n";
  if (write(fd, head, sizeof head - 1) < 0 || ftruncate(fd, off_t{1} << 30) != 0) std::exit(1);
  close(fd);
  std::mt19937 rng(7);
  std::string junk(1 << 20, '\0');
  for (char& c : junk) c = static_cast<char>(rng());
  const int bin = open((root + "/y.url").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (write(bin, junk.data(), junk.size()) < 0) std::exit(1);
  close(bin);
}

}  // namespace

int main(int argc, char** argv) {
  bool small = false;
  std::string cli = PINDREL_CLI;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small") == 0) small = true;
    if (std::strcmp(argv[i], "--cli") == 0 && i + 1 < argc) cli = argv[++i];
  }
  const char* tmp = getenv("TMPDIR");
  std::string work = std::string(tmp && *tmp ? tmp : "/tmp") + "/pindrel-stress-XXXXXX";
  if (!mkdtemp(work.data())) return 1;

  const int deep_levels = small ? 2200 : 3000;
  const int wide_entries = small ? 5000 : 200000;
  const int farm_folders = small ? 10 : 60;
  struct Case {
    const char* name;
    std::string dir;
    size_t want_lines;
    size_t want_problems;  // folders reported as unreadable
  };
  const std::vector<Case> cases = {
      // Shortcuts are reachable while the path stays under 4096 bytes; the
      // first folder beyond is reported, once.
      {"deep tree", work + "/deep", 0, 1},
      {"wide folder", work + "/wide", 2u * static_cast<size_t>(wide_entries), 0},
      {"link farm", work + "/farm", 3u * static_cast<size_t>(farm_folders), 0},
      {"1 GB + random", work + "/huge", 4, 0},
  };
  std::printf("building the trees in %s ...\n", work.c_str());
  std::fflush(stdout);
  MakeDeep(cases[0].dir, deep_levels);
  MakeWide(cases[1].dir, wide_entries);
  MakeFarm(cases[2].dir, farm_folders);
  MakeHuge(cases[3].dir);

  bool ok = true;
  std::printf("%-14s %5s %9s %10s %9s\n", "case", "exit", "seconds", "peak RSS", "lines");
  for (const Case& c : cases) {
    const Outcome o = RunCli(cli, c.dir, work + "/out");
    const bool fine = o.exit_code == (c.want_problems > 0 ? 1 : 0) &&
                      o.problems == c.want_problems &&
                      (c.want_lines == 0 || o.lines == c.want_lines) &&
                      (c.want_lines != 0 || o.lines > 0);
    ok = ok && fine;
    std::printf("%-14s %5d %9.3f %6.1f MiB %9zu%s\n", c.name, o.exit_code, o.seconds,
                static_cast<double>(o.max_rss_kib) / 1024, o.lines, fine ? "" : "  UNEXPECTED");
  }
  // Removing the deep chain needs paths relative to each level.
  const std::string rm = "rm -rf '" + work + "'";
  if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", work.c_str());
  return ok ? 0 : 1;
}
