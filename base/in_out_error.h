// The error that failed file output raises.
#ifndef PINDREL_BASE_IN_OUT_ERROR_H_
#define PINDREL_BASE_IN_OUT_ERROR_H_

#include <stdexcept>
#include <string>

namespace favorites {

// Codes that do not come from the system.
inline constexpr int kCodeFileNotOpen = 103;  // the file is not open
inline constexpr int kCodeNoStdHandle = 105;  // no usable standard output

// A failed file operation: `code` is a Windows system error code (or one of
// the run-time codes 100, 101, 103, 105, 106), what() the message for it. It may
// also tell what was being done ("create", "write", "close"), to which file
// ("" for standard output) and the system's own reason, for messages in the
// form a command line gives them.
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(int code) : EInOutError(code, "", "", "") {}
  EInOutError(int code, std::string operation, std::string path,
              std::string reason);
  int code() const { return code_; }
  const std::string& operation() const { return operation_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  int code_;
  std::string operation_;
  std::string path_;
  std::string reason_;
};

// The message shown for `code`: "File not found", "Invalid filename", ...,
// or "I/O error <code>" for a code the table does not name.
std::string InOutErrorMessage(int code);

// The Windows system error code nearest to the POSIX `errno_value`. Every
// errno maps to some Windows code; none passes through unchanged by chance.
// POSIX builds only: on Windows the system's own codes are used as they are.
int WindowsErrorFromErrno(int errno_value);

}  // namespace favorites

#endif  // PINDREL_BASE_IN_OUT_ERROR_H_
