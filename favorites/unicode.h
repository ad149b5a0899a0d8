// UTF-8 and UTF-16 helpers shared by the reader, the page and the platform
// layers.
#ifndef PINDREL_FAVORITES_UNICODE_H_
#define PINDREL_FAVORITES_UNICODE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace favorites {

// Appends `code_point` (at most U+10FFFF) to `out` as UTF-8. Surrogate code
// points are written like any other, three bytes each.
void AppendUtf8(char32_t code_point, std::string* out);

// The length of the well-formed UTF-8 sequence that starts at `s[i]`, or 0
// when none does (a stray continuation byte, an overlong form, a surrogate,
// a value past U+10FFFF, or a sequence cut short).
size_t Utf8SequenceLength(std::string_view s, size_t i);

// True when all of `s` is well-formed UTF-8.
bool IsUtf8(std::string_view s);

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_UNICODE_H_
