#include <cerrno>

#include "in_out_error.h"

namespace favorites {

// The whole table from errno to Windows system error codes lives here.
int WindowsErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case 0: return 0;
    case ENOENT:
    case ENOTDIR: return 3;         // ERROR_PATH_NOT_FOUND
    case EMFILE:
    case ENFILE: return 4;          // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return 5;         // ERROR_ACCESS_DENIED
    case EBADF: return 6;           // ERROR_INVALID_HANDLE
    case ENOMEM: return 8;          // ERROR_NOT_ENOUGH_MEMORY
    case EXDEV: return 17;          // ERROR_NOT_SAME_DEVICE
    case ESPIPE: return 25;         // ERROR_SEEK
    case EBUSY: return 32;          // ERROR_SHARING_VIOLATION
    case ENOTSUP: return 50;        // ERROR_NOT_SUPPORTED
    case ENODEV:
    case ENXIO: return 55;          // ERROR_DEV_NOT_EXIST
    case EEXIST: return 80;         // ERROR_FILE_EXISTS
    case EINVAL: return 87;         // ERROR_INVALID_PARAMETER
    case ENOSPC:
    case EDQUOT: return 101;        // the run-time's "Disk full"
    case EILSEQ: return 123;        // ERROR_INVALID_NAME
    case ENAMETOOLONG: return 206;  // ERROR_FILENAME_EXCED_RANGE
    case EFBIG: return 223;         // ERROR_FILE_TOO_LARGE
    case EPIPE: return 232;         // ERROR_NO_DATA: the pipe is being closed
    case EAGAIN: return 997;        // ERROR_IO_PENDING
    case ELOOP: return 1921;        // ERROR_CANT_RESOLVE_FILENAME
    case EIO:
    default: return 1117;           // ERROR_IO_DEVICE
  }
}

}  // namespace favorites
