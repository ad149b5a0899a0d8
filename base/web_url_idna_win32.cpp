// IDNA on Windows: the system's IdnToAscii.
#include <windows.h>

#include "web_url.h"
#include "win32_text.h"

namespace favorites {

std::optional<std::string> HostToAscii(std::string_view host, std::string* problem) {
  const std::wstring wide = Widen(host);
  wchar_t ascii[256];
  const int length = IdnToAscii(0, wide.c_str(), static_cast<int>(wide.size()), ascii, 255);
  if (length <= 0) {
    const DWORD error = GetLastError();
    *problem = error == ERROR_INSUFFICIENT_BUFFER ? "the name is too long"
                                                 : "the system refuses it (error " +
                                                       std::to_string(error) + ")";
    return std::nullopt;
  }
  std::string out;
  for (int i = 0; i < length; ++i) {
    if (ascii[i] >= 0x80) {
      *problem = "the system gave a name that is not ASCII";
      return std::nullopt;
    }
    out.push_back(static_cast<char>(ascii[i]));
  }
  return out;
}

}  // namespace favorites
