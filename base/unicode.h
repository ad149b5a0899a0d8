// UTF-8 and UTF-16 helpers shared by the reader, the page and the platform
// layers.
#ifndef PINDREL_BASE_UNICODE_H_
#define PINDREL_BASE_UNICODE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace favorites {

// Appends `code_point` (at most U+10FFFF) to `out` as UTF-8. Surrogate code
// points are written like any other, three bytes each.
void AppendCodePoint(char32_t code_point, std::string* out);

// The length of the well-formed UTF-8 sequence that starts at `s[i]`, or 0
// when none does (a stray continuation byte, an overlong form, a surrogate,
// a value past U+10FFFF, or a sequence cut short).
size_t Utf8SequenceLength(std::string_view s, size_t i);

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);

// File names cross between the core's UTF-8 and the UTF-16 of the Windows
// calls through these two, and come back unchanged. A Windows name may hold
// a surrogate without its partner, which is not Unicode text: such a unit
// is written as its own 3-byte sequence (generalized UTF-8, known as WTF-8)
// rather than replaced.
//
// UTF-16 to WTF-8: pairs as 4-byte sequences, unpaired surrogates as 3-byte
// ones.
std::string Utf16ToWtf8(std::u16string_view units);
// WTF-8 (so also any UTF-8) to UTF-16, the exact inverse of Utf16ToWtf8. A
// byte that begins no well-formed sequence becomes U+FFFD.
std::u16string Wtf8ToUtf16(std::string_view text);

}  // namespace favorites

#endif  // PINDREL_BASE_UNICODE_H_
