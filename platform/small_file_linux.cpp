// Reads a shortcut file's bytes, and its times with statx (Linux).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "small_file.h"
#include "small_file_at.h"

namespace favorites {

std::optional<SmallFile> ReadSmallFile(const std::string& path,
                                       std::string* problem, FileTimes* times) {
  return ReadSmallFileAt(AT_FDCWD, path.c_str(), problem, times);
}

std::optional<SmallFile> ReadSmallFileAt(int folder, const char* name,
                                         std::string* problem, FileTimes* times) {
  auto fail = [&](int error) {
    // A folder named like a shortcut, or a name that has gone, is no
    // problem of reading.
    if (problem != nullptr && error != EISDIR && error != ENOENT) {
      *problem = std::strerror(error);
    }
    return std::nullopt;
  };
  // O_NONBLOCK: a FIFO or a device named like a shortcut must not hang us.
  // A folder opens but fails to read (EISDIR).
  const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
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
  // once. The first buffer is on the stack: most shortcuts end within it,
  // and their bytes are then copied once, at their size.
  SmallFile file;
  std::string& bytes = file.bytes;
  char first[2048];
  char* buffer = first;
  size_t size = sizeof first;
  size_t have = 0;
  int error = 0;
  for (;;) {
    if (have == size) {
      if (have > kMaxShortcutRead) break;
      if (buffer == first) bytes.assign(first, have);
      bytes.resize(std::min(size * 2, kMaxShortcutRead + 1));
      buffer = bytes.data();
      size = bytes.size();
    }
    const ssize_t n = read(fd, buffer + have, size - have);
    if (n > 0) {
      have += static_cast<size_t>(n);
      if (have < size) break;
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
  if (buffer == first) bytes.assign(first, have);
  if (error != 0) {
    if (have == 0) return fail(error);
    fail(error);
  }
  file.whole = have <= kMaxShortcutRead;
  bytes.resize(std::min(have, kMaxShortcutRead));
  return file;
}

}  // namespace favorites
