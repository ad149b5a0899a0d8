// The directory search on Linux. It lists folders with getdents64, a Linux
// call, because it hands over many names per call with their types, where
// readdir would give the same in smaller steps.
//
// A search reads its whole folder when it opens, sorts the names and closes
// the directory again, so a deep walk holds no file descriptor per level and
// the order does not depend on the file system's own.

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "dir_search.h"
#include "system_disk.h"

namespace favorites {
namespace {

class SystemDisk : public SystemDiskBase {
 public:
  using SystemDiskBase::SystemDiskBase;

  std::unique_ptr<DirSearch> Search(const std::string& pattern,
                                    int attrs) override {
    SearchStarts(attrs);
    const SplitPattern split(pattern);
    std::vector<DirEntry> entries;
    std::optional<FolderId> id;
    ReadFolder(split.folder, split.wildcard, attrs, &entries, &id);
    return std::make_unique<ListSearch>(std::move(entries), [id] { return id; });
  }

  bool Locate(const std::string& path, std::string* real_path) override {
    char* real = realpath(path.empty() ? "/" : path.c_str(), nullptr);
    if (real == nullptr) return false;
    std::string resolved(real);
    free(real);
    struct stat st;
    if (stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (resolved.back() != '/') resolved.push_back('/');
    *real_path = std::move(resolved);
    return true;
  }

  std::string FolderProblem(const std::string& path) override {
    const std::string folder = path + "/";
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    close(fd);
    return "";
  }

  FileTimes Times(const std::string& path) override {
    struct statx sx;
    FileTimes times;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) {
      return times;
    }
    if (sx.stx_mask & STATX_BTIME) times.created = sx.stx_btime.tv_sec;
    if (sx.stx_mask & STATX_MTIME) times.modified = sx.stx_mtime.tv_sec;
    return times;
  }

 private:
  void ReadFolder(const std::string& folder, std::string_view wildcard,
                  int attrs, std::vector<DirEntry>* entries,
                  std::optional<FolderId>* id) {
    const char* open_path = folder.empty() ? "." : folder.c_str();
    const int fd = open(open_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A name that is missing or no folder is no problem: the walk tries
    // entries whose type it cannot know.
    auto report = [&](int error) {
      if (error == ENOENT || error == ENOTDIR) return;
      std::string shown = folder;
      if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
      Report(shown, std::strerror(error));
    };
    if (fd < 0) {
      report(errno);
      return;
    }
    struct stat st;
    if (fstat(fd, &st) == 0) {
      *id = FolderId{static_cast<std::uint64_t>(st.st_dev),
                     static_cast<std::uint64_t>(st.st_ino)};
    }
    const bool want_dirs = (attrs & kAttrDirectory) != 0;
    alignas(8) char buffer[32 * 1024];
    // An error midway ends the listing like its end would.
    for (;;) {
      const ssize_t n = getdents64(fd, buffer, sizeof buffer);
      if (n < 0) report(errno);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
        at += d->d_reclen;
        const std::string_view name(d->d_name);
        if (!MatchesPattern(name, wildcard)) continue;
        unsigned char type = d->d_type;
        if (type == DT_UNKNOWN) {
          struct stat entry;
          if (fstatat(fd, d->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0) {
            type = S_ISDIR(entry.st_mode)   ? DT_DIR
                   : S_ISLNK(entry.st_mode) ? DT_LNK
                                            : DT_REG;
          }
        }
        const bool known_dir = type == DT_DIR;
        if (known_dir && !want_dirs) continue;
        DirEntry entry{std::string(name), true, type == DT_LNK};
        entry.maybe_dir = known_dir || type == DT_LNK || type == DT_UNKNOWN;
        entries->push_back(std::move(entry));
      }
    }
    close(fd);
    std::sort(entries->begin(), entries->end(),
              [](const DirEntry& a, const DirEntry& b) {
                return CompareNames(a.name, b.name) < 0;
              });
  }

};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem(ReadProblems* problems) {
  return std::make_unique<SystemDisk>(problems);
}

}  // namespace favorites
