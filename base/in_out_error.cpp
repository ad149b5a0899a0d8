/*
 * Builds the exception for failed file operations: what() depends on the code alone, through
 * InOutErrorMessage, while operation, path and reason are just kept for the catcher.
 */
#include "in_out_error.h"

namespace favorites {

EInOutError::EInOutError(int code, std::string operation, std::string path,
                         std::string reason)
    : std::runtime_error(InOutErrorMessage(code)),
      code_(code),
      operation_(std::move(operation)),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

std::string InOutErrorMessage(int code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    // Codes 103 and 105 have no text of their own and end here, as "I/O error 105".
    default: return "I/O error " + std::to_string(code);
  }
}

}  // namespace favorites
