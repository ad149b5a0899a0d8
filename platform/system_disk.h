// What the machine's own disk does alike on every platform: splitting a
// search pattern, handing out a folder's entries read at once, and reading
// small files with each unreadable one told once. Each platform's disk builds
// its searches, Locate() and Times() on this.
#ifndef PINDREL_PLATFORM_SYSTEM_DISK_H_
#define PINDREL_PLATFORM_SYSTEM_DISK_H_

#include <functional>
#include <memory>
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

// Everything in one folder, read at once when a search opened it, in the
// order searches deliver it: each entry with the attributes that can leave
// it out of a search (kAttrHidden, kAttrSystem, kAttrVolumeId,
// kAttrDirectory), and which folder it is. Searches of the folder for any
// pattern are answered from it (DirSearch::SearchAgain).
class Listing {
 public:
  struct Entry {
    DirEntry entry;
    int attributes = 0;
  };

  // `folder` tells which folder was read; it is asked at most once, when a
  // walk first wants to know, and may be null when the folder did not open.
  Listing(std::vector<Entry> entries, std::function<std::optional<FolderId>()> folder)
      : entries_(std::move(entries)), folder_(std::move(folder)) {}

  const std::vector<Entry>& entries() const { return entries_; }
  std::optional<FolderId> Folder() const;

 private:
  std::vector<Entry> entries_;
  std::function<std::optional<FolderId>()> folder_;
  mutable bool id_known_ = false;
  mutable std::optional<FolderId> id_;
};

// A search of a Listing: the entries whose name matches the wildcard and
// that bear no attribute left out by the search's attribute argument.
class ListSearch : public DirSearch {
 public:
  ListSearch(std::shared_ptr<const Listing> listing, std::string_view wildcard, int attrs);

  bool Next(DirEntry* out) override;
  std::optional<FolderId> Folder() const override;
  std::unique_ptr<DirSearch> SearchAgain(std::string_view wildcard, int attrs) override;

 private:
  std::shared_ptr<const Listing> listing_;  // null once searched again
  std::string wildcard_;
  int excluded_;  // the filtered attributes the search does not take
  size_t next_ = 0;
};

class SystemDiskBase : public FileSystem {
 public:
  explicit SystemDiskBase(ReadProblems* problems) : problems_(problems) {}

  std::optional<SmallFile> ReadSmallFile(const std::string& path,
                                         FileTimes* times) override;

 protected:
  // Reads the file at `path` as favorites::ReadSmallFile() does; a
  // platform's disk may find it its own way.
  virtual std::optional<SmallFile> ReadBytes(const std::string& path, std::string* problem,
                                             FileTimes* times);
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
