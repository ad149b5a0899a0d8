// The results file's reading and appending with CreateFileW, ReadFile and
// WriteFile; FILE_APPEND_DATA puts every write at the end.

#include <windows.h>

#include <algorithm>

#include "append_file.h"
#include "in_out_error.h"
#include "win32_text.h"

namespace favorites {

ReadStatus ReadWholeFile(const std::string& path, std::string* bytes,
                         std::string* reason, size_t limit) {
  bytes->clear();
  // Sharing for write and delete lets the read go ahead while another handle has the file open for
  // appending.
  HANDLE h = CreateFileW(Win32Path(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // Taken at once, since later system calls may overwrite the thread's last error.
    const DWORD error = GetLastError();
    *reason = SystemMessage(error);
    if (error == ERROR_FILE_NOT_FOUND) return ReadStatus::kMissing;
    return ReadStatus::kFailed;
  }
  char block[64 * 1024];
  while (bytes->size() < limit) {
    DWORD n = 0;
    // The block size bounds the result, so a `limit` of SIZE_MAX cannot overflow the DWORD.
    const DWORD want = static_cast<DWORD>(std::min(sizeof block, limit - bytes->size()));
    if (!ReadFile(h, block, want, &n, nullptr)) {
      *reason = SystemMessage(GetLastError());
      CloseHandle(h);
      return ReadStatus::kFailed;
    }
    // A successful read of zero bytes marks the end of the file.
    if (n == 0) break;
    bytes->append(block, n);
  }
  CloseHandle(h);
  return ReadStatus::kRead;
}

AppendFile::AppendFile(const std::string& path) : path_(path) {
  // OPEN_ALWAYS keeps what an existing file holds and creates a missing one. Other handles may
  // read and write meanwhile, but without FILE_SHARE_DELETE the file cannot be deleted or renamed
  // while this one is open.
  HANDLE h = CreateFileW(Win32Path(path).c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    throw EInOutError(static_cast<int>(error), "open", path, SystemMessage(error));
  }
  handle_ = h;
}

AppendFile::~AppendFile() { CloseHandle(static_cast<HANDLE>(handle_)); }

void AppendFile::Append(std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    DWORD n = 0;
    // WriteFile takes a 32-bit count, so larger data goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes three writes.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
    if (!WriteFile(static_cast<HANDLE>(handle_), data.data() + done, chunk, &n,
                   nullptr) || n == 0) {
      // A write that succeeds with zero bytes may leave the last error at 0, which would read as
      // success in the exception.
      const DWORD error = n == 0 && GetLastError() == 0 ? ERROR_WRITE_FAULT : GetLastError();
      throw EInOutError(static_cast<int>(error), "write", path_, SystemMessage(error));
    }
    done += n;
  }
}

}  // namespace favorites
