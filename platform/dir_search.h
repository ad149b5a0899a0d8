// The file system as the tree walk sees it, kept behind a small interface so
// that the walk can be driven by an in-memory fake in tests and by each
// platform's own search.
#ifndef PINDREL_PLATFORM_DIR_SEARCH_H_
#define PINDREL_PLATFORM_DIR_SEARCH_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "file_times.h"
#include "small_file.h"

namespace favorites {

// Attribute bits of a search's exclusion filter: an entry that bears one of
// hidden, system, volume label or directory is left out unless the search's
// attribute argument includes that bit. Other bits never exclude anything.
inline constexpr int kAttrReadOnly = 1;
inline constexpr int kAttrHidden = 2;
inline constexpr int kAttrSystem = 4;
inline constexpr int kAttrVolumeId = 8;
inline constexpr int kAttrDirectory = 16;
inline constexpr int kAttrArchive = 32;
inline constexpr int kAttrAnyFile = 63;

struct DirEntry {
  std::string name;  // the entry's full name, UTF-8 or the name's own bytes
  // False only when the search knows the entry is not a folder (a plain file,
  // say). The walk need not descend into such an entry: it would yield
  // nothing there anyway.
  bool maybe_dir = true;
  // A symbolic link or junction (to a folder or anything else). The walk
  // locates its target before it enters it.
  bool is_link = false;
};

// Which folder a path reaches: the same for every path to one folder (device
// and inode, or volume serial number and file index).
struct FolderId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FolderId&) const = default;
};

struct FolderIdHash {
  size_t operator()(const FolderId& id) const {
    return std::hash<std::uint64_t>()(id.index) ^
           (std::hash<std::uint64_t>()(id.volume) * 31);
  }
};

// One open search, owned by whoever asked for it. The destructor closes it,
// so a search is closed exactly once, whether it ran to its end or an
// exception cut it short.
class DirSearch {
 public:
  virtual ~DirSearch() = default;
  // Delivers the next entry into `out` and returns true, or returns false
  // when the search has no more entries or failed midway.
  virtual bool Next(DirEntry* out) = 0;
  // The folder searched, when the search opened it and can tell; nullopt
  // otherwise.
  virtual std::optional<FolderId> Folder() const = 0;
  // A new search of the same folder for `wildcard` (what follows the last
  // "/" of a pattern) and `attrs`, answered from what this search read when
  // it opened, without asking the system again: it delivers what
  // FileSystem::Search() would have delivered for that folder then. This
  // search delivers nothing more afterwards. Null where a search keeps no
  // listing (the default): ask the FileSystem instead.
  virtual std::unique_ptr<DirSearch> SearchAgain(std::string_view wildcard, int attrs);
};

// The file system as a walk reads it; the walk's Disk (disk.h) builds on it.
// It keeps no state of a walk: one FileSystem serves any number of walks,
// one after the other. Not thread-safe: one thread uses it at a time (the
// machine's own remembers the last unreadable path it told of).
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a search for `pattern`, a folder path, "/" and a wildcard ("*.*"
  // takes every name, "*.URL" every name ending in ".url" in any case). A
  // search that cannot be opened yields no entries; that is not an error.
  // Never returns null.
  virtual std::unique_ptr<DirSearch> Search(const std::string& pattern,
                                            int attrs) = 0;
  // The first bytes of the small file at `path` (a shortcut or another link
  // file), as ReadSmallFile() in small_file.h reads them, and its times in
  // `*times` when `times` is not null; nullopt when it cannot be opened or
  // read.
  virtual std::optional<SmallFile> ReadSmallFile(const std::string& path,
                                                 FileTimes* times) = 0;
  // Where the folder at `path` really stands: its absolute path with every
  // link resolved and one final separator, so that a folder contains another
  // exactly when its real path is a prefix of the other's. False when `path`
  // reaches no folder.
  virtual bool Locate(const std::string& path, std::string* real_path) = 0;
  // The times of the file or folder at `path`.
  virtual FileTimes Times(const std::string& path) = 0;
  // Why the folder at `path` cannot be walked, in the system's own words
  // ("No such file or directory", "Permission denied"), or "" when its
  // entries can be listed. Asked before a walk, so that a missing folder is
  // told apart from an empty one.
  virtual std::string FolderProblem(const std::string& path) = 0;
};

// Told about input that exists but cannot be read: a folder that cannot be
// listed, a shortcut that cannot be opened or read. `path` is the one the
// walk asked about, `shown` the same as messages show it (on Windows, whole
// and with "\\"), and `reason` the system's own words ("Permission denied").
// Never told about a missing name or a shortcut that simply holds no URL.
class ReadProblems {
 public:
  virtual ~ReadProblems() = default;
  virtual void CannotRead(const std::string& path, const std::string& shown,
                          const std::string& reason) = 0;
};

// The machine's own file system. Unreadable input goes to `problems` when
// one is given. On Linux, where a folder's listing has no useful order,
// entries come sorted by name, byte by byte with ASCII letters folded to
// upper case, ties broken by the raw bytes. On Windows they come in the
// file system's own order, unsorted; there names are UTF-8 (WTF-8 for a
// name that is not valid UTF-16, see unicode.h) and the real paths of
// Locate() use "\".
std::unique_ptr<FileSystem> MakeSystemFileSystem(ReadProblems* problems = nullptr);

// Windows-style wildcard match of `name` against `pattern`: "*" takes any run
// of bytes, "?" any one byte, ASCII letters match in any case, and "*.*"
// takes every name.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// Orders names as an NTFS volume lists them: byte by byte with ASCII a-z
// folded to A-Z, ties broken by the raw bytes. Returns <0, 0 or >0.
int CompareNames(std::string_view a, std::string_view b);

}  // namespace favorites

#endif  // PINDREL_PLATFORM_DIR_SEARCH_H_
