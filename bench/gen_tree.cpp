// Writes a synthetic favorites tree: folders nested up to a given depth and
// shortcut files spread over them, with realistic names and contents. The
// same arguments always give the same tree.
//
//   pindrel-gen-tree DIR [SHORTCUTS [FOLDERS [MAX_DEPTH [SEED]]]]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kWords[] = {
    "News",    "Mail",  "Recipes", "Travel", "Photos", "Music", "Linux",
    "Weather", "Maps",  "Banking", "Books",  "Movies", "Games", "Science",
    "Garden",  "Tools", "Shop",    "Sport",  "Health", "Jobs",  "Kids"};

std::string Word(std::mt19937& rng) {
  return kWords[rng() % (sizeof kWords / sizeof kWords[0])];
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: pindrel-gen-tree DIR [SHORTCUTS [FOLDERS [MAX_DEPTH [SEED]]]]\n"
      "Writes a favorites tree of SHORTCUTS (default 100000) shortcuts in\n"
      "FOLDERS (3300) folders, at most MAX_DEPTH (6) deep, into DIR.\n";
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // An option where the folder belongs is a mistake, not a folder's name.
  if (argc < 2 || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string root = argv[1];
  const long shortcuts = argc > 2 ? std::atol(argv[2]) : 100000;
  const long folders = argc > 3 ? std::atol(argv[3]) : 3300;
  const int max_depth = argc > 4 ? std::atoi(argv[4]) : 6;
  std::mt19937 rng(argc > 5 ? static_cast<unsigned>(std::atol(argv[5])) : 1u);

  struct Folder {
    std::string path;
    int depth;
  };
  std::vector<Folder> all = {{root, 0}};
  std::error_code ignored;
  std::filesystem::create_directory(root, ignored);
  for (long i = 0; i < folders; ++i) {
    // Pick a parent that leaves room for one more level.
    const Folder* parent;
    do {
      parent = &all[rng() % all.size()];
    } while (parent->depth >= max_depth);
    Folder f{parent->path + "/" + Word(rng) + " " + std::to_string(i),
             parent->depth + 1};
    std::error_code error;
    if (!std::filesystem::create_directory(f.path, error)) {
      std::fprintf(stderr, "%s: %s\n", f.path.c_str(),
                   error ? error.message().c_str() : "exists already");
      return 1;
    }
    all.push_back(std::move(f));
  }
  for (long i = 0; i < shortcuts; ++i) {
    const Folder& f = all[rng() % all.size()];
    const std::string word = Word(rng);
    const std::string url = "https://www." + word + std::to_string(i % 977) +
                            ".example.org/" + word + "/page?id=" +
                            std::to_string(i) + "&lang=en";
    std::ofstream out(f.path + "/" + word + " site " + std::to_string(i) + ".url",
                      std::ios::binary);
    out << "[DEFAULT]\r\nBASEURL=" << url << "\r\n[InternetShortcut]\r\nURL="
        << url << "\r\nIDList=\r\nIconFile=https://www." << word
        << ".example.org/favicon.ico\r\nIconIndex=1\r\n";
    if (!out) {
      std::perror("write");
      return 1;
    }
  }
  std::printf("%ld shortcuts in %ld folders under %s\n", shortcuts, folders + 1,
              root.c_str());
  return 0;
}
