// The output files with POSIX calls. A regular file is written to a new file
// beside it and renamed over it once it was written whole and synced, so
// that a failure leaves the old file as it was.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "in_out_error.h"
#include "output_file.h"

namespace favorites {
namespace {

// Links followed before giving up, as the kernel's own limit.
constexpr int kMaxLinks = 40;
// The longest file name kept whole in a temporary name, which adds 12 bytes
// to it; most file systems allow 255.
constexpr size_t kMaxTempBase = 200;

// The status of a call that failed with `errno_value`.
IoStatus Failed(int errno_value) {
  return IoStatus::Failed(WindowsErrorFromErrno(errno_value), std::strerror(errno_value));
}

// The folder part of `path`, with its slash ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows `*path` through symbolic links to the name they end at, so that a
// link is kept and the file it points to is replaced. `*exists` tells
// whether that name is taken, and `*st` is then what lstat() says of it.
// Returns 0, or the errno of the failure.
int FollowLinks(std::string* path, struct stat* st, bool* exists) {
  for (int hops = 0;; ++hops) {
    if (lstat(path->c_str(), st) != 0) {
      if (errno != ENOENT) return errno;
      *exists = false;
      return 0;
    }
    if (!S_ISLNK(st->st_mode)) {
      *exists = true;
      return 0;
    }
    if (hops == kMaxLinks) return ELOOP;
    std::vector<char> target(static_cast<size_t>(st->st_size) + 256);
    const ssize_t n = readlink(path->c_str(), target.data(), target.size());
    if (n < 0) return errno;
    // A link that grew between the calls: look again.
    if (static_cast<size_t>(n) == target.size()) continue;
    std::string link(target.data(), static_cast<size_t>(n));
    *path = link.starts_with('/') ? link : FolderOf(*path) + link;
  }
}

// True when a new file cannot be renamed over `target`, an existing file
// (`st` what stat() says of it), though it may be written: a file mounted
// on its own (a bind mount: rename() says EBUSY), or someone else's file in
// a folder with the sticky bit (/tmp, a shared folder: EPERM).
bool RenameCannotReplace(const std::string& target, const struct stat& st) {
  const std::string folder = FolderOf(target);
  struct stat folder_st;
  if (stat(folder.empty() ? "." : folder.c_str(), &folder_st) != 0) return false;
  if (folder_st.st_dev != st.st_dev) return true;
  const uid_t me = geteuid();
  return (folder_st.st_mode & S_ISVTX) != 0 && me != 0 && me != st.st_uid &&
         me != folder_st.st_uid;
}

// Six characters for a temporary name, different on each call.
std::string TempSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  struct timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t x = ++counter * 0x9E3779B97F4A7C15ULL ^
                    static_cast<std::uint64_t>(getpid()) << 32 ^
                    static_cast<std::uint64_t>(now.tv_nsec) ^
                    static_cast<std::uint64_t>(now.tv_sec) << 20;
  // splitmix64's finish, so that near inputs give unlike names.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  static constexpr char kChars[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s;
  for (int i = 0; i < 6; ++i, x /= 62) s.push_back(kChars[x % 62]);
  return s;
}

// Creates ".NAME.XXXXXX.tmp" beside `target`, exclusively, with `mode` less
// the umask. Returns its descriptor and its name in `*temp`, or -1 with
// errno set.
int CreateTemp(const std::string& target, mode_t mode, std::string* temp) {
  const std::string folder = FolderOf(target);
  const std::string base = target.substr(folder.size(), kMaxTempBase);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = folder + "." + base + "." + TempSuffix() + ".tmp";
    const int fd = open(temp->c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes what rename() did to the folder of `path` last; the new file is in
// place by then whatever this gives, so a failure is not reported.
void SyncFolder(const std::string& path) {
  const std::string folder = FolderOf(path);
  const int fd = open(folder.empty() ? "." : folder.c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

class PosixOutputFile : public OutputFile {
 public:
  // `temp` is empty for a file written in place; otherwise the file is the
  // new file `temp`, renamed over `target` by Close() and removed by the
  // destructor when Close() did not succeed.
  PosixOutputFile(int fd, bool owned, const struct stat& st, std::string temp = {},
                  std::string target = {})
      : fd_(fd),
        owned_(owned),
        regular_(S_ISREG(st.st_mode)),
        char_device_(S_ISCHR(st.st_mode)),
        temp_(std::move(temp)),
        target_(std::move(target)) {}

  ~PosixOutputFile() override {
    if (fd_ >= 0 && owned_) close(fd_);
    if (!temp_.empty()) unlink(temp_.c_str());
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
    // The data must be on the disk before the name points at it, or a crash
    // could leave an empty file where the old one was. A file system that
    // cannot sync a file says EINVAL.
    if (!temp_.empty() && fsync(fd) != 0 && errno != EINVAL && errno != EINTR) {
      const int error = errno;
      close(fd);
      return Failed(error);
    }
    // Linux releases the descriptor even when close() reports EINTR.
    if (close(fd) != 0 && errno != EINTR) return Failed(errno);
    if (temp_.empty()) return IoStatus::Ok();
    if (rename(temp_.c_str(), target_.c_str()) != 0) return Failed(errno);
    temp_.clear();
    SyncFolder(target_);
    return IoStatus::Ok();
  }

  bool IsCharDevice() const override { return char_device_; }

 private:
  int fd_;
  bool owned_;
  bool regular_;
  bool char_device_;
  std::string temp_;    // the new file while it is ours to remove
  std::string target_;  // the name it takes
  unsigned long long written_ = 0;
};

// Opens `name` for writing where it is, emptied: a device, a FIFO, or a
// file in a folder that takes no new file.
std::unique_ptr<OutputFile> OpenInPlace(const std::string& name, IoStatus* status) {
  // O_NONBLOCK only for the open itself, so that a FIFO with no reader
  // fails at once (ENXIO) instead of waiting for one.
  const int fd = open(name.c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                      0666);
  if (fd < 0) {
    *status = Failed(errno);
    return nullptr;
  }
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || fstat(fd, &st) != 0) {
    *status = Failed(errno);
    close(fd);
    return nullptr;
  }
  return std::make_unique<PosixOutputFile>(fd, true, st);
}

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
    std::string target = name;
    bool exists = false;
    if (const int error = FollowLinks(&target, &st, &exists); error != 0) {
      *status = Failed(error);
      return nullptr;
    }
    // A device or a FIFO is written as it is; a folder is refused there.
    if (exists && !S_ISREG(st.st_mode)) return OpenInPlace(name, status);
    // A name that the links' text does not lead to but the system does
    // ("/dev/stdout", "/dev/fd/63": "pipe:[...]") is a pipe or a device.
    if (!exists) {
      struct stat followed;
      if (stat(name.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode)) {
        return OpenInPlace(name, status);
      }
    }
    if (exists) {
      // The rename would replace a file that we may not write: try it first,
      // without emptying it, for the same refusal as writing it would get.
      const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      if (fd < 0 || fstat(fd, &st) != 0) {
        *status = Failed(errno);
        if (fd >= 0) close(fd);
        return nullptr;
      }
      close(fd);
      if (RenameCannotReplace(target, st)) return OpenInPlace(target, status);
    }
    std::string temp;
    const int fd = CreateTemp(target, exists ? 0600 : 0666, &temp);
    if (fd < 0) {
      // A file we may write in a folder that takes no new file: written in
      // place, as nothing else can be done with it.
      if (exists && (errno == EACCES || errno == EPERM)) return OpenInPlace(target, status);
      *status = Failed(errno);
      return nullptr;
    }
    if (exists) {
      // The new file takes the old one's owner where it may (the group, or
      // both for root) and its mode; neither is worth failing the page for.
      if (st.st_uid != geteuid() || st.st_gid != getegid()) {
        if (fchown(fd, geteuid() == 0 ? st.st_uid : static_cast<uid_t>(-1), st.st_gid) != 0) {
          errno = 0;
        }
      }
      if (fchmod(fd, st.st_mode & 07777) != 0) errno = 0;
    }
    struct stat temp_st;
    if (fstat(fd, &temp_st) != 0) {
      *status = Failed(errno);
      close(fd);
      unlink(temp.c_str());
      return nullptr;
    }
    return std::make_unique<PosixOutputFile>(fd, true, temp_st, std::move(temp),
                                             std::move(target));
  }
};

}  // namespace

OutputSystem& SystemOutput() {
  static PosixOutputSystem system;
  return system;
}

}  // namespace favorites
