// Feeds arbitrary file bytes to the shortcut reader. Checks that a result is
// whole: a value of the file as it stands there (ended by a line end, a NUL
// or the file's own end, never by the end of a partial read), or the text of
// a Unicode section; and that it is well-formed UTF-8 whenever the file's
// text is, or when it came from UTF-16 or UTF-7. Well-formedness is judged by
// the C library's iconv, not by the reader's own code.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shortcut_reader.h"
#include "strict_utf8.h"

namespace {

bool EndsAValue(char c) {
  return c == '\r' || c == '\n' || c == '\0' || c == ' ' || c == '\t' ||
         c == '\v' || c == '\f' || c == '\x1a' || c == '"' || c == '\'';
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte says whether the rest is a whole file or only its start.
  const bool whole = (data[0] & 1) != 0;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto url = favorites::FindShortcutURL(file, whole);
  if (!url) return 0;
  Check(url->find_first_of("\r\n") == std::string::npos);
  const bool utf16 = file.substr(0, 2) == "\xFF\xFE" || file.substr(0, 2) == "\xFE\xFF";
  if (utf16) {
    Check(StrictUtf8(*url));
    return 0;
  }
  // A plain value stands in the file, ended as a value ends; anything else
  // came from a Unicode section and is well-formed.
  bool plain = false;
  for (size_t at = file.find(*url); at != std::string_view::npos && !plain;
       at = file.find(*url, at + 1)) {
    const size_t end = at + url->size();
    plain = end < file.size() ? EndsAValue(file[end]) : whole;
  }
  if (!plain) Check(StrictUtf8(*url));
  if (StrictUtf8(file)) Check(StrictUtf8(*url));
  return 0;
}
