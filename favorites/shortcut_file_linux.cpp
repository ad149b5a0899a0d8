// Reads a shortcut file's bytes, and its times with statx (Linux).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "shortcut_reader.h"

namespace favorites {

std::string ReadShortcutURL(const std::string& path, std::string* problem,
                            FileTimes* times) {
  auto fail = [&](int error) {
    // A folder named like a shortcut, or a name that has gone, is no
    // problem of reading.
    if (problem != nullptr && error != EISDIR && error != ENOENT) {
      *problem = std::strerror(error);
    }
    return std::string(kNoURL);
  };
  // O_NONBLOCK: a FIFO or a device named like a shortcut must not hang us.
  // A folder opens but fails to read (EISDIR).
  const int fd =
      open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return fail(errno);
  struct statx sx;
  if (times != nullptr &&
      statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &sx) == 0) {
    if (sx.stx_mask & STATX_BTIME) times->created = sx.stx_btime.tv_sec;
    if (sx.stx_mask & STATX_MTIME) times->modified = sx.stx_mtime.tv_sec;
  }
  // One read into one buffer, grown while reads fill it; one byte past the
  // bound tells whether the file goes on beyond it. A read that does not
  // fill the buffer is the end of a file, and all a FIFO or device has at
  // once; the buffer is left uninitialised, as the reads fill it.
  size_t capacity = 2048;
  std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(capacity);
  size_t have = 0;
  int error = 0;
  for (;;) {
    if (have == capacity) {
      if (have > kMaxShortcutRead) break;
      const size_t grown = std::min(capacity * 2, kMaxShortcutRead + 1);
      std::unique_ptr<char[]> more = std::make_unique_for_overwrite<char[]>(grown);
      std::copy_n(bytes.get(), have, more.get());
      bytes = std::move(more);
      capacity = grown;
    }
    const ssize_t n = read(fd, bytes.get() + have, capacity - have);
    if (n > 0) {
      have += static_cast<size_t>(n);
      if (have < capacity) break;
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // No data at once (EAGAIN) is the end of the data; an error after
      // some data ends the data there too.
      if (errno != EAGAIN) error = errno;
      break;
    }
  }
  close(fd);
  if (error != 0) {
    if (have == 0) return fail(error);
    fail(error);
  }
  const bool whole = have <= kMaxShortcutRead;
  ShortcutFields fields = FindShortcutFields(
      std::string_view(bytes.get(), std::min(have, kMaxShortcutRead)), whole);
  if (times != nullptr) times->saved = fields.modified;
  return fields.url ? std::move(*fields.url) : std::string(kNoURL);
}

}  // namespace favorites
