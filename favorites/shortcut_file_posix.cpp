// Reads a shortcut file's bytes with POSIX calls.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "shortcut_reader.h"

namespace favorites {

std::string ReadShortcutURL(const std::string& path, std::string* problem) {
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
  // One byte past the bound tells whether the file goes on beyond it.
  std::string bytes(4096, '\0');
  size_t have = 0;
  int error = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (have > kMaxShortcutRead) break;
      bytes.resize(std::min(bytes.size() * 2, kMaxShortcutRead + 1));
    }
    const ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
    if (n > 0) {
      have += static_cast<size_t>(n);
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
  bytes.resize(std::min(have, kMaxShortcutRead));
  std::optional<std::string> url = FindShortcutURL(bytes, whole);
  return url ? std::move(*url) : std::string(kNoURL);
}

}  // namespace favorites
