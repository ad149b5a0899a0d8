// What the machine's own disk does alike on every platform: splitting a
// search pattern, handing out a folder's entries read at once, and reading
// small files with each unreadable one told once. Each platform's disk builds
// its searches, Locate() and Times() on this.
#ifndef PINDREL_PLATFORM_SYSTEM_DISK_H_
#define PINDREL_PLATFORM_SYSTEM_DISK_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dir_search.h"
#include "small_file.h"

namespace favorites {

// A search pattern split at its last "/": the folder, keeping that "/" (""
// when there is none, so the empty path searches the root), and the
// wildcard after it, a view into `pattern`.
struct SplitPattern {
  explicit SplitPattern(const std::string& pattern);
  std::string folder;
  std::string_view wildcard;
};

// A search whose entries were all read when it opened. `folder` tells which
// folder was searched; it is asked at most once, when the walk first wants
// to know, and may be null when the search did not open.
class ListSearch : public DirSearch {
 public:
  ListSearch(std::vector<DirEntry> entries,
             std::function<std::optional<FolderId>()> folder)
      : entries_(std::move(entries)), folder_(std::move(folder)) {}

  bool Next(DirEntry* out) override;
  std::optional<FolderId> Folder() const override;

 private:
  std::vector<DirEntry> entries_;
  size_t next_ = 0;
  std::function<std::optional<FolderId>()> folder_;
  mutable bool id_known_ = false;
  mutable std::optional<FolderId> id_;
};

class SystemDiskBase : public FileSystem {
 public:
  explicit SystemDiskBase(ReadProblems* problems) : problems_(problems) {}

  std::optional<SmallFile> ReadSmallFile(const std::string& path,
                                         FileTimes* times) override;

 protected:
  // Called as each search starts, with its attribute argument. A walk
  // starts every folder with its subfolder search (kAttrDirectory), which
  // forgets what the last folder told.
  void SearchStarts(int attrs) {
    if (attrs == kAttrDirectory) last_reported_.clear();
  }
  // Tells `problems` that `path` cannot be read. Both searches of a folder
  // fail alike: the shortcut search does not tell again what the subfolder
  // search of the same folder told. Nothing is kept from one folder, or one
  // walk, to the next.
  void Report(const std::string& path, const std::string& reason);

 private:
  // `path` as a message shows it.
  virtual std::string ShownPath(const std::string& path) const { return path; }

  ReadProblems* problems_;
  std::string last_reported_;
};

}  // namespace favorites

#endif  // PINDREL_PLATFORM_SYSTEM_DISK_H_
