// Reads a shortcut file's bytes with CreateFileW and ReadFile. Binary, never
// through the C run-time's text mode, which would stop at a byte 0x1A and
// so cut UTF-16 shortcuts short.

#include <windows.h>

#include <algorithm>

#include "small_file.h"
#include "win32_text.h"

namespace favorites {

std::optional<SmallFile> ReadSmallFile(const std::string& path,
                                       std::string* problem, FileTimes* times) {
  const std::wstring native = Win32Path(path);
  auto fail = [&](DWORD error) {
    if (problem != nullptr) *problem = SystemMessage(error);
    return std::nullopt;
  };
  // Shares everything: reading a shortcut never stands in anyone's way.
  const HANDLE h = CreateFileW(
      native.c_str(), GENERIC_READ,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A name that has gone is no problem of reading, and neither is a
    // folder named like a shortcut, which refuses to open as a file.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return std::nullopt;
    }
    if (error == ERROR_ACCESS_DENIED) {
      const DWORD attributes = GetFileAttributesW(native.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
      }
    }
    return fail(error);
  }
  FILETIME created, written;
  if (times != nullptr && GetFileTime(h, &created, nullptr, &written)) {
    times->created = UnixSeconds(created);
    times->modified = UnixSeconds(written);
  }
  // A pipe is read only as far as it holds data now, and a character
  // device (a console) not at all: either could wait for ever.
  const DWORD type = GetFileType(h);
  size_t limit = kMaxShortcutRead + 1;
  if (type == FILE_TYPE_PIPE) {
    DWORD available = 0;
    if (!PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) {
      available = 0;
    }
    limit = std::min<size_t>(limit, available);
  } else if (type != FILE_TYPE_DISK) {
    limit = 0;
  }
  // One byte past the bound tells whether the file goes on beyond it.
  std::string bytes(std::min<size_t>(4096, limit), '\0');
  size_t have = 0;
  DWORD error = 0;
  while (have < limit) {
    if (have == bytes.size()) bytes.resize(std::min(bytes.size() * 2, limit));
    const DWORD asked = static_cast<DWORD>(bytes.size() - have);
    DWORD n = 0;
    if (!ReadFile(h, bytes.data() + have, asked, &n, nullptr)) {
      // An error after some data ends the data there.
      error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) error = 0;
      break;
    }
    have += n;
    // A file on disk that gives less than asked has ended: one read, not
    // two, for a small shortcut.
    if (n == 0 || (type == FILE_TYPE_DISK && n < asked)) break;
  }
  CloseHandle(h);
  if (error != 0) {
    if (have == 0) return fail(error);
    fail(error);
  }
  const bool whole = have <= kMaxShortcutRead;
  bytes.resize(std::min(have, kMaxShortcutRead));
  return SmallFile{std::move(bytes), whole};
}

}  // namespace favorites
