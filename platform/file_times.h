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

// The date the export gives a link (its ADD_DATE), in seconds since 1970;
// 0 or less where it is unknown: the shortcut's own Modified= time where it
// holds one (copying a file resets its times, not that), else the file's
// creation time, or its modification time where that is earlier: a file
// copied from a backup is created anew but keeps when it was last changed,
// and it cannot have been added after that. Merging links compares this
// date.
inline long long LinkAddDate(const FileTimes& times) {
  if (times.saved != 0) return times.saved;
  if (times.created > 0 && times.modified > 0 && times.modified < times.created) {
    return times.modified;
  }
  return times.created;
}

}  // namespace favorites

#endif  // PINDREL_PLATFORM_FILE_TIMES_H_
