// Text at the Win32 boundary: the core's UTF-8 strings and "/"-joined paths
// on one side, the wide strings and native paths of the W functions on the
// other. Windows builds only.
#ifndef PINDREL_BASE_WIN32_TEXT_H_
#define PINDREL_BASE_WIN32_TEXT_H_

#include <windows.h>

#include <string>
#include <string_view>

namespace favorites {

// UTF-8 (WTF-8, see unicode.h) to the system's UTF-16 and back; every name
// the system can hold survives the round trip.
std::wstring Widen(std::string_view text);
std::string Narrow(std::wstring_view text);

// Paths of more than this many characters get the long form.
inline constexpr size_t kMaxClassicPath = 247;

// The path to hand a W function for the core's `path`. Each "/" becomes
// "\". A path whose absolute form is longer than kMaxClassicPath is given in
// that form with the "\\?\" prefix (see LongPathForm), which lifts the
// classic limit of 260 characters; shorter ones go as they are, keeping
// every rule of Win32 paths (relative paths, the current drive's root,
// device names such as NUL).
std::wstring Win32Path(std::string_view path);

// The long form of `full_path`, an absolute path as GetFullPathNameW gives
// it (backslashes only, no "." or ".." steps): "C:\a" becomes "\\?\C:\a",
// "\\server\share\a" becomes "\\?\UNC\server\share\a", and a path that
// already has a "\\?\" or "\\.\" prefix stays as it is.
std::wstring LongPathForm(std::wstring_view full_path);

// A native path as users see it: the "\\?\" prefix of a long form taken off
// again ("\\?\UNC\" giving back "\\").
std::wstring WithoutLongPrefix(std::wstring_view path);

// A FILETIME (100-ns ticks since 1601) as whole seconds since 1970; 0 for
// the zero time, which means none.
long long UnixSeconds(const FILETIME& time);

// The system's text for the error `code` ("Access is denied"), without its
// final full stop and line end; "error <code>" when the system has none.
// Where the text has a place for a name ("Bad EXE format for %1"), `subject`
// stands there, in quotes, or "it" when none is given.
std::string SystemMessage(unsigned long code, std::string_view subject = {});

}  // namespace favorites

#endif  // PINDREL_BASE_WIN32_TEXT_H_
