#include "shell.h"

#include <shellapi.h>

#include <stdexcept>

#include "win32_text.h"

bool IsFile(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(favorites::Win32Path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void OpenDocument(HWND owner, const std::string& path) {
  const std::wstring file = favorites::Win32Path(path);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // The shell's own error boxes give way to the window's, which name the
  // file; the call returns once the program is started, not when it ends.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.hwnd = owner;
  info.lpVerb = nullptr;  // the type's default verb, "open" for a page
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    throw std::runtime_error("Cannot open '" + path +
                             "': " + favorites::SystemMessage(GetLastError(), path));
  }
}
