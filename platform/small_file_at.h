// ReadSmallFile() relative to an open folder, for the Linux disk, which
// reads a folder's shortcuts one after the other.
#ifndef PINDREL_PLATFORM_SMALL_FILE_AT_H_
#define PINDREL_PLATFORM_SMALL_FILE_AT_H_

#include <optional>
#include <string>

#include "file_times.h"
#include "small_file.h"

namespace favorites {

// ReadSmallFile() of the file `name` in the folder open as `folder` (a
// descriptor, or AT_FDCWD for the current folder), as openat() finds it:
// the system resolves the folder's own path no more.
std::optional<SmallFile> ReadSmallFileAt(int folder, const char* name,
                                         std::string* problem, FileTimes* times);

}  // namespace favorites

#endif  // PINDREL_PLATFORM_SMALL_FILE_AT_H_
