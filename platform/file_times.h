// The times of a file or folder, as the bookmarks export dates its entries.
#ifndef PINDREL_PLATFORM_FILE_TIMES_H_
#define PINDREL_PLATFORM_FILE_TIMES_H_

namespace favorites {

// A file's times in seconds since 1970; 0 where the system cannot tell.
struct FileTimes {
  long long created = 0;
  long long modified = 0;
  // For a shortcut read with its times: the time its own "Modified=" value
  // holds (see FindShortcutFields), which copying the file does not reset;
  // 0 where it holds none.
  long long saved = 0;
};

}  // namespace favorites

#endif  // PINDREL_PLATFORM_FILE_TIMES_H_
