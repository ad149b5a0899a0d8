// The directory search on Linux. It lists folders with getdents64, a Linux
// call, because it hands over many names per call with their types, where
// readdir would give the same in smaller steps.
//
// A search reads its whole folder when it opens, sorts the names and closes
// the directory again, so a deep walk holds no file descriptor per level and
// the order does not depend on the file system's own. What it read answers
// the folder's other searches too (DirSearch::SearchAgain).

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "dir_search.h"
#include "small_file_at.h"
#include "system_disk.h"

namespace favorites {
namespace {

class SystemDisk : public SystemDiskBase {
 public:
  using SystemDiskBase::SystemDiskBase;
  ~SystemDisk() override { ReleaseFolder(hold_); }
  SystemDisk(const SystemDisk&) = delete;
  SystemDisk& operator=(const SystemDisk&) = delete;

  std::unique_ptr<DirSearch> Search(const std::string& pattern,
                                    int attrs) override {
    SearchStarts(attrs);
    const SplitPattern split(pattern);
    std::vector<Listing::Entry> entries;
    std::optional<FolderId> id;
    ReadFolder(split.folder, &entries, &id);
    return std::make_unique<FolderSearch>(
        *this, split.folder,
        std::make_shared<const Listing>(std::move(entries), [id] { return id; }),
        split.wildcard, attrs);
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
  // A walk reads a folder's shortcuts one after the other while it goes
  // through the search of them that the folder's listing answers
  // (SearchAgain). While that search lives, the folder is held open and its
  // files are opened relative to it, so that the system resolves the
  // folder's path once for them all instead of once each.
  class FolderSearch : public ListSearch {
   public:
    FolderSearch(SystemDisk& disk, std::string folder,
                 std::shared_ptr<const Listing> listing, std::string_view wildcard,
                 int attrs)
        : ListSearch(std::move(listing), wildcard, attrs),
          disk_(disk),
          folder_(std::move(folder)) {}

    ~FolderSearch() override {
      if (hold_ != 0) disk_.ReleaseFolder(hold_);
    }

    std::unique_ptr<DirSearch> SearchAgain(std::string_view wildcard, int attrs) override {
      std::unique_ptr<DirSearch> again = ListSearch::SearchAgain(wildcard, attrs);
      if (!again) return nullptr;
      auto held = std::make_unique<FolderSearch>(disk_, folder_, nullptr, "", 0);
      held->inner_ = std::move(again);
      held->hold_ = disk_.HoldFolder(folder_);
      return held;
    }

    bool Next(DirEntry* out) override { return inner_ ? inner_->Next(out) : ListSearch::Next(out); }
    std::optional<FolderId> Folder() const override {
      return inner_ ? inner_->Folder() : ListSearch::Folder();
    }

   private:
    SystemDisk& disk_;  // outlives its searches
    std::string folder_;  // as the pattern gave it, with its final "/"
    std::unique_ptr<DirSearch> inner_;  // the search answered from the listing
    unsigned long hold_ = 0;  // the disk's hold of `folder_` for this search, or 0
  };

  // Holds `folder` (a pattern's, ending in "/") open for the reads that
  // follow, in place of any folder held before. Returns the hold, for
  // ReleaseFolder(), or 0 when the folder cannot be opened so.
  unsigned long HoldFolder(const std::string& folder) {
    ReleaseFolder(hold_);
    if (folder.size() < 2) return 0;  // the root or the current folder
    folder_fd_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0) return 0;
    held_path_.assign(folder, 0, folder.size() - 1);
    return ++hold_;
  }

  // Ends `hold` unless a later one took its place.
  void ReleaseFolder(unsigned long hold) {
    if (hold != hold_ || folder_fd_ < 0) return;
    close(folder_fd_);
    folder_fd_ = -1;
    held_path_.clear();
  }

  std::optional<SmallFile> ReadBytes(const std::string& path, std::string* problem,
                                     FileTimes* times) override {
    const size_t slash = path.rfind('/');
    if (folder_fd_ >= 0 && slash != std::string::npos &&
        std::string_view(path.data(), slash) == held_path_) {
      return ReadSmallFileAt(folder_fd_, path.c_str() + slash + 1, problem, times);
    }
    return SystemDiskBase::ReadBytes(path, problem, times);
  }

  // The folder held open for its shortcuts, without its final "/", and its
  // descriptor (-1: none).
  std::string held_path_;
  int folder_fd_ = -1;
  unsigned long hold_ = 0;  // the latest hold

  // Reads every entry of `folder`, sorted, and which folder it is.
  void ReadFolder(const std::string& folder, std::vector<Listing::Entry>* entries,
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
    alignas(8) char buffer[32 * 1024];
    // An error midway ends the listing like its end would.
    for (;;) {
      const ssize_t n = getdents64(fd, buffer, sizeof buffer);
      if (n < 0) report(errno);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
        at += d->d_reclen;
        unsigned char type = d->d_type;
        if (type == DT_UNKNOWN) {
          struct stat entry;
          if (fstatat(fd, d->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0) {
            type = S_ISDIR(entry.st_mode)   ? DT_DIR
                   : S_ISLNK(entry.st_mode) ? DT_LNK
                                            : DT_REG;
          }
        }
        Listing::Entry& e = entries->emplace_back();
        e.entry.name = d->d_name;
        e.entry.maybe_dir = type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN;
        e.entry.is_link = type == DT_LNK;
        // Only a folder known as one is left out of a search without the
        // directory attribute.
        e.attributes = type == DT_DIR ? kAttrDirectory : 0;
      }
    }
    close(fd);
    std::sort(entries->begin(), entries->end(),
              [](const Listing::Entry& a, const Listing::Entry& b) {
                return CompareNames(a.entry.name, b.entry.name) < 0;
              });
  }
};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem(ReadProblems* problems) {
  return std::make_unique<SystemDisk>(problems);
}

}  // namespace favorites
