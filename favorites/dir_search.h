// The directory search that the tree walk runs on, kept behind a small
// interface so that the walk can be driven by an in-memory fake in tests.
#ifndef PINDREL_FAVORITES_DIR_SEARCH_H_
#define PINDREL_FAVORITES_DIR_SEARCH_H_

#include <memory>
#include <string>
#include <string_view>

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
  std::string name;  // the entry's full name, as bytes
  // False only when the search knows the entry is not a folder (a plain file,
  // say). The walk need not descend into such an entry: it would yield
  // nothing there anyway.
  bool maybe_dir = true;
};

// One open search. The destructor closes it, so a search is closed exactly
// once, whether it ran to its end or an exception cut it short.
class DirSearch {
 public:
  virtual ~DirSearch() = default;
  // Delivers the next entry into `out` and returns true, or returns false
  // when the search has no more entries or failed midway.
  virtual bool Next(DirEntry* out) = 0;
};

// The file system as the walk sees it. Handed to the walk; faked in tests.
class Disk {
 public:
  virtual ~Disk() = default;
  // Opens a search for `pattern`, a folder path with "/" and a wildcard
  // ("*.*" takes every name, "*.URL" every name ending in ".url" in any
  // case). A search that cannot be opened yields no entries; that is not an
  // error. Never returns null.
  virtual std::unique_ptr<DirSearch> Search(const std::string& pattern,
                                            int attrs) = 0;
  // The URL of the shortcut file at `path`, or "N/A" (see shortcut_reader.h).
  virtual std::string ReadShortcutURL(const std::string& path) = 0;
};

// The machine's own file system, for one walk. Entries come sorted by name,
// byte by byte with ASCII letters folded to upper case, ties broken by the
// raw bytes. Symbolic links are followed, but a folder (device and inode)
// that one walk has already entered under another path yields nothing there,
// which ends every cycle of links. Use a fresh object for each walk.
std::unique_ptr<Disk> MakeSystemDisk();

// Windows-style wildcard match of `name` against `pattern`: "*" takes any run
// of bytes, "?" any one byte, ASCII letters match in any case, and "*.*"
// takes every name.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// Orders names as an NTFS volume lists them: byte by byte with ASCII a-z
// folded to A-Z, ties broken by the raw bytes. Returns <0, 0 or >0.
int CompareNames(std::string_view a, std::string_view b);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_DIR_SEARCH_H_
