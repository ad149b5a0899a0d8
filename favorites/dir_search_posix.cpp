// The directory search over POSIX directories.
//
// A search reads its whole folder when it opens, sorts the names and closes
// the directory again, so a deep walk holds no file descriptor per level and
// the order does not depend on the file system's own.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dir_search.h"
#include "shortcut_reader.h"

namespace favorites {
namespace {

class ListSearch : public DirSearch {
 public:
  explicit ListSearch(std::vector<DirEntry> entries)
      : entries_(std::move(entries)) {}

  bool Next(DirEntry* out) override {
    if (next_ >= entries_.size()) return false;
    *out = std::move(entries_[next_++]);
    return true;
  }

 private:
  std::vector<DirEntry> entries_;
  size_t next_ = 0;
};

struct FolderId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
  size_t operator()(const FolderId& id) const {
    return std::hash<unsigned long long>()(id.ino) ^
           (std::hash<unsigned long long>()(id.dev) << 1);
  }
};

class SystemDisk : public Disk {
 public:
  std::unique_ptr<DirSearch> Search(const std::string& pattern,
                                    int attrs) override {
    const size_t slash = pattern.rfind('/');
    // The folder keeps its final "/": the empty path searches "/".
    const std::string folder =
        slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    const std::string_view wildcard =
        std::string_view(pattern).substr(slash == std::string::npos ? 0 : slash + 1);
    return std::make_unique<ListSearch>(ReadFolder(folder, wildcard, attrs));
  }

  std::string ReadShortcutURL(const std::string& path) override {
    return favorites::ReadShortcutURL(path);
  }

 private:
  // A folder belongs to the first path that entered it. Both searches of one
  // walk step use the same path, so only a second path to the same folder (a
  // link back up the tree, or two links to one place) is refused.
  bool Claim(const FolderId& id, const std::string& folder) {
    const size_t path_hash = std::hash<std::string>()(folder);
    auto [it, inserted] = owners_.try_emplace(id, path_hash);
    return inserted || it->second == path_hash;
  }

  std::vector<DirEntry> ReadFolder(const std::string& folder,
                                   std::string_view wildcard, int attrs) {
    std::vector<DirEntry> entries;
    const char* open_path = folder.empty() ? "." : folder.c_str();
    const int fd = open(open_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return entries;
    struct stat st;
    if (fstat(fd, &st) != 0 || !Claim(FolderId{st.st_dev, st.st_ino}, folder)) {
      close(fd);
      return entries;
    }
    const bool want_dirs = (attrs & kAttrDirectory) != 0;
    alignas(8) char buffer[32 * 1024];
    // An error midway ends the listing like its end would.
    for (;;) {
      const ssize_t n = getdents64(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
        at += d->d_reclen;
        const std::string_view name(d->d_name);
        if (!MatchesPattern(name, wildcard)) continue;
        const bool known_dir = d->d_type == DT_DIR;
        const bool maybe_dir =
            known_dir || d->d_type == DT_LNK || d->d_type == DT_UNKNOWN;
        if (known_dir && !want_dirs) continue;
        entries.push_back(DirEntry{std::string(name), maybe_dir});
      }
    }
    close(fd);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) {
                return CompareNames(a.name, b.name) < 0;
              });
    return entries;
  }

  std::unordered_map<FolderId, size_t, FolderIdHash> owners_;
};

}  // namespace

std::unique_ptr<Disk> MakeSystemDisk() { return std::make_unique<SystemDisk>(); }

}  // namespace favorites
