// Opening a URL on Windows: the shell's handler of its scheme.

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "open_url.h"
#include "win32_text.h"

namespace open_url {

bool LaunchUrl(const std::string& url, std::string* reason) {
  // The shell may hand the URL to its handler over COM.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED |
                                                  COINIT_DISABLE_OLE1DDE);
  SetLastError(0);
  const std::wstring wide = favorites::Widen(url);
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  DWORD error = GetLastError();
  if (SUCCEEDED(com)) CoUninitialize();
  if (result > 32) return true;
  // Values up to 32 are error codes, most of them the system's own; "no
  // association" has a code of its own there.
  if (error == 0) error = result == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION
                                                   : static_cast<DWORD>(result);
  *reason = favorites::SystemMessage(error);
  return false;
}

}  // namespace open_url
