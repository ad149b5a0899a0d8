// The first bytes of a small file (a shortcut or another link file), as the
// reader takes them: shortcut_reader.h reads them, the Disk hands them on.
#ifndef PINDREL_FAVORITES_SMALL_FILE_H_
#define PINDREL_FAVORITES_SMALL_FILE_H_

#include <string>

namespace favorites {

struct SmallFile {
  std::string bytes;  // at most kMaxShortcutRead of them (shortcut_reader.h)
  bool whole = true;  // false when the file goes on beyond `bytes`
};

}  // namespace favorites

#endif  // PINDREL_FAVORITES_SMALL_FILE_H_
