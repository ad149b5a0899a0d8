// The results file's reading and appending with POSIX calls.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "append_file.h"
#include "in_out_error.h"

namespace favorites {
namespace {

// Undoes the offset of one that the constructor adds: descriptor 0 is stored as 1 and comes back
// as 0.
int Fd(void* handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)) - 1;
}

}  // namespace

ReadStatus ReadWholeFile(const std::string& path, std::string* bytes,
                         std::string* reason, size_t limit) {
  bytes->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *reason = std::strerror(errno);
    if (errno == ENOENT) return ReadStatus::kMissing;
    return ReadStatus::kFailed;
  }
  char block[64 * 1024];
  while (bytes->size() < limit) {
    // Asks for no more than is left under the limit: with a limit of 100000, a first read of 65536
    // bytes leaves 34464 for the second.
    const ssize_t n = read(fd, block, std::min(sizeof block, limit - bytes->size()));
    if (n > 0) {
      bytes->append(block, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      *reason = std::strerror(errno);
      close(fd);
      // Bytes read before the failure stay in `*bytes`.
      return ReadStatus::kFailed;
    }
  }
  close(fd);
  return ReadStatus::kRead;
}

AppendFile::AppendFile(const std::string& path) : path_(path) {
  const int fd = open(path.c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  // A constructor that throws gets no destructor call, and here there is no descriptor to close.
  if (fd < 0) {
    throw EInOutError(WindowsErrorFromErrno(errno), "open", path,
                      std::strerror(errno));
  }
  // One more, so that descriptor 0 is not the null handle.
  handle_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd) + 1);
}

AppendFile::~AppendFile() { close(Fd(handle_)); }

void AppendFile::Append(std::string_view data) {
  size_t done = 0;
  // One write normally takes everything; after a short one the loop goes on from `done`. Empty
  // data writes nothing.
  while (done < data.size()) {
    const ssize_t n = write(Fd(handle_), data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so EIO is reported instead. The copy keeps the code
    // from being changed by the calls that build the exception.
    const int error = n == 0 ? EIO : errno;
    throw EInOutError(WindowsErrorFromErrno(error), "write", path_,
                      std::strerror(error));
  }
}

}  // namespace favorites
