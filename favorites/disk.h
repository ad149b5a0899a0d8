// The disk as the tree walk and the writers see it: the file system with
// the shortcut reader on top, kept behind one interface so that a walk can
// be driven by an in-memory fake in tests and by the machine's own disk.
#ifndef PINDREL_FAVORITES_DISK_H_
#define PINDREL_FAVORITES_DISK_H_

#include <memory>
#include <string>

#include "dir_search.h"
#include "file_times.h"

namespace favorites {

// Handed to the walk and faked in tests. It keeps no state of a walk: one
// Disk serves any number of walks.
class Disk : public FileSystem {
 public:
  // The URL of the shortcut file at `path`, or "N/A" (see shortcut_reader.h).
  virtual std::string ReadShortcutURL(const std::string& path) = 0;
  // The same, with the file's times in `*times` as Times() gives them and
  // the shortcut's own Modified= time in `times->saved`. Disks that can take
  // both from one open of the file do.
  virtual std::string ReadShortcut(const std::string& path, FileTimes* times) {
    *times = Times(path);
    return ReadShortcutURL(path);
  }
};

// The machine's own disk (MakeSystemFileSystem), whose shortcuts are read
// with the rules of shortcut_reader.h. Unreadable input goes to `problems`
// when one is given, each unreadable shortcut once.
std::unique_ptr<Disk> MakeSystemDisk(ReadProblems* problems = nullptr);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_DISK_H_
