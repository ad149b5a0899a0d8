#include "win32_text.h"

#include <windows.h>

#include "unicode.h"

namespace favorites {

static_assert(sizeof(wchar_t) == sizeof(char16_t),
              "Windows' wide characters are UTF-16 code units");

std::wstring Widen(std::string_view text) {
  const std::u16string units = Wtf8ToUtf16(text);
  return std::wstring(units.begin(), units.end());
}

std::string Narrow(std::wstring_view text) {
  return Utf16ToWtf8(std::u16string_view(
      reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::wstring LongPathForm(std::wstring_view full_path) {
  if (full_path.starts_with(L"\\\\?\\") || full_path.starts_with(L"\\\\.\\")) {
    return std::wstring(full_path);
  }
  if (full_path.starts_with(L"\\\\")) {
    return L"\\\\?\\UNC\\" + std::wstring(full_path.substr(2));
  }
  return L"\\\\?\\" + std::wstring(full_path);
}

std::wstring WithoutLongPrefix(std::wstring_view path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) {
    return L"\\\\" + std::wstring(path.substr(8));
  }
  if (path.starts_with(L"\\\\?\\")) return std::wstring(path.substr(4));
  return std::wstring(path);
}

std::wstring Win32Path(std::string_view path) {
  std::wstring native = Widen(path);
  for (wchar_t& c : native) {
    if (c == L'/') c = L'\\';
  }
  // Only a path that may be too long is made absolute here: the system
  // would resolve a short one in the same way by itself.
  if (native.size() <= kMaxClassicPath && native.size() + 1 < MAX_PATH) {
    // A relative path grows by the current folder when the system
    // resolves it.
    const bool absolute = native.starts_with(L"\\\\") ||
                          (native.size() >= 3 && native[1] == L':' &&
                           native[2] == L'\\');
    if (absolute) return native;
  }
  std::wstring full(native.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(native.c_str(),
                                     static_cast<DWORD>(full.size()),
                                     full.data(), nullptr);
    if (n == 0) return native;  // the system will refuse it with its reason
    if (n < full.size()) {
      full.resize(n);
      break;
    }
    full.resize(n);
  }
  return full.size() <= kMaxClassicPath ? native : LongPathForm(full);
}

std::string SystemMessage(unsigned long code, std::string_view subject) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", n);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() &&
         (message.back() == L'\r' || message.back() == L'\n' ||
          message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  if (message.empty()) return "error " + std::to_string(code);
  std::string out = Narrow(message);
  // Inserts are "%1" to "%99", some with a format ("%1!s!").
  // Built piece by piece: mingw-w64 GCC 12 takes "'" + s + "'" for an
  // overlapping copy (-Wrestrict).
  std::string stand_in = "it";
  if (!subject.empty()) {
    stand_in.assign(1, '\'');
    stand_in.append(subject);
    stand_in.push_back('\'');
  }
  for (size_t at = out.find('%'); at != std::string::npos; at = out.find('%', at)) {
    size_t end = at + 1;
    while (end < out.size() && end < at + 3 && out[end] >= '0' && out[end] <= '9') ++end;
    if (end == at + 1 || out[at + 1] == '0') {
      ++at;
      continue;
    }
    if (end < out.size() && out[end] == '!') {
      const size_t close = out.find('!', end + 1);
      if (close != std::string::npos) end = close + 1;
    }
    out.replace(at, end - at, stand_in);
    at += stand_in.size();
  }
  return out;
}

long long UnixSeconds(const FILETIME& t) {
  const unsigned long long ticks =
      (static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
      t.dwLowDateTime;
  if (ticks == 0) return 0;
  // 100-ns ticks since 1601; 1970 is 11,644,473,600 seconds later.
  constexpr long long kTicksPerSecond = 10'000'000;
  constexpr long long kEpochDifference = 11'644'473'600;
  return static_cast<long long>(ticks / kTicksPerSecond) - kEpochDifference;
}

}  // namespace favorites
