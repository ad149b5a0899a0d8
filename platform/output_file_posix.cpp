#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "in_out_error.h"
#include "output_file.h"

namespace favorites {
namespace {

// The status of a call that failed with `errno_value`.
IoStatus Failed(int errno_value) {
  return IoStatus::Failed(WindowsErrorFromErrno(errno_value), std::strerror(errno_value));
}

class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(int fd, bool owned, const struct stat& st)
      : fd_(fd),
        owned_(owned),
        regular_(S_ISREG(st.st_mode)),
        char_device_(S_ISCHR(st.st_mode)) {}

  ~PosixOutputFile() override {
    if (fd_ >= 0 && owned_) close(fd_);
  }

  IoStatus Write(std::string_view data) override {
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = write(fd_, data.data() + done, data.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      // Nothing taken for a non-empty buffer would loop for ever.
      if (n == 0) errno = EIO;
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // Standard output may have been left non-blocking by whoever made it.
        struct pollfd p = {fd_, POLLOUT, 0};
        if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
      }
      const int error = errno;
      // A block is written whole or not at all: take back a partial write,
      // but only in a file of our own making. Standard output may be a file
      // that others wrote to or append to, and its content is not ours.
      if (done > 0 && regular_ && owned_) {
        if (ftruncate(fd_, static_cast<off_t>(written_)) == 0) {
          lseek(fd_, static_cast<off_t>(written_), SEEK_SET);
        }
      }
      return Failed(error);
    }
    written_ += done;
    return IoStatus::Ok();
  }

  IoStatus Close() override {
    const int fd = fd_;
    fd_ = -1;
    if (!owned_) return IoStatus::Ok();
    // Linux releases the descriptor even when close() reports EINTR.
    if (close(fd) != 0 && errno != EINTR) return Failed(errno);
    return IoStatus::Ok();
  }

  bool IsCharDevice() const override { return char_device_; }

 private:
  int fd_;
  bool owned_;
  bool regular_;
  bool char_device_;
  unsigned long long written_ = 0;
};

class PosixOutputSystem : public OutputSystem {
 public:
  std::unique_ptr<OutputFile> Create(const std::string& name,
                                     IoStatus* status) override {
    struct stat st;
    if (name.empty()) {
      const int flags = fcntl(STDOUT_FILENO, F_GETFL);
      if (flags < 0 || fstat(STDOUT_FILENO, &st) != 0) {
        *status = IoStatus::Failed(kCodeNoStdHandle, std::strerror(errno));
        return nullptr;
      }
      if ((flags & O_ACCMODE) == O_RDONLY) {
        *status = IoStatus::Failed(kCodeNoStdHandle, "not open for writing");
        return nullptr;
      }
      return std::make_unique<PosixOutputFile>(STDOUT_FILENO, false, st);
    }
    // O_NONBLOCK only for the open itself, so that a FIFO with no reader
    // fails at once (ENXIO) instead of waiting for one.
    const int fd = open(name.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY |
                            O_NONBLOCK,
                        0666);
    if (fd < 0) {
      *status = Failed(errno);
      return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        fstat(fd, &st) != 0) {
      *status = Failed(errno);
      close(fd);
      return nullptr;
    }
    return std::make_unique<PosixOutputFile>(fd, true, st);
  }
};

}  // namespace

OutputSystem& SystemOutput() {
  static PosixOutputSystem system;
  return system;
}

}  // namespace favorites
