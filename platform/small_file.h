// The first bytes of a small file (a shortcut or another link file), as the
// readers take them, read from the machine's own disk.
#ifndef PINDREL_PLATFORM_SMALL_FILE_H_
#define PINDREL_PLATFORM_SMALL_FILE_H_

#include <cstddef>
#include <optional>
#include <string>

#include "file_times.h"

namespace favorites {

// A shortcut is small: only this much of a file is read, however large it is.
inline constexpr size_t kMaxShortcutRead = size_t{2} << 20;

struct SmallFile {
  std::string bytes;  // at most kMaxShortcutRead of them
  bool whole = true;  // false when the file goes on beyond `bytes`
};

// The first kMaxShortcutRead bytes of the file at `path`, or nullopt when it
// cannot be opened or read (a folder, say). Never waits: a FIFO or a device
// is read only as far as it has data at once, and an error after some data
// ends the data there. Never throws for a file problem and leaves nothing
// open. When the file exists but cannot be opened or read, `problem` (if
// given) receives the system's reason; it stays empty for a folder and for
// a missing name. `times` (if given) receives the file's times, taken from
// the open file; they stay 0 when it cannot be opened.
std::optional<SmallFile> ReadSmallFile(const std::string& path,
                                       std::string* problem = nullptr,
                                       FileTimes* times = nullptr);

}  // namespace favorites

#endif  // PINDREL_PLATFORM_SMALL_FILE_H_
