// What the link check's results file needs from the system: reading a small
// file whole, and appending to a file so that each record goes out in one
// write, whatever else appends to it.
#ifndef PINDREL_PLATFORM_APPEND_FILE_H_
#define PINDREL_PLATFORM_APPEND_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace favorites {

enum class ReadStatus { kRead, kMissing, kFailed };

// Reads the file at `path` whole into `*bytes`, or its first `limit` bytes
// when it is longer (a device that never ends, say). kMissing when there is
// no such file (`*bytes` empty then), kFailed when it cannot be read; both
// with the system's reason in `*reason`.
ReadStatus ReadWholeFile(const std::string& path, std::string* bytes,
                         std::string* reason, size_t limit = SIZE_MAX);

// A file open for appending; the destructor closes it.
class AppendFile {
 public:
  // Opens `path` for appending, creating it if need be. Throws EInOutError
  // (operation "open") when it cannot.
  explicit AppendFile(const std::string& path);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Writes `data` at the end of the file. Throws EInOutError (operation
  // "write").
  void Append(std::string_view data);

 private:
  std::string path_;
  void* handle_ = nullptr;  // the system's own: a descriptor or a HANDLE
};

}  // namespace favorites

#endif  // PINDREL_PLATFORM_APPEND_FILE_H_
