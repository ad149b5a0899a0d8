/*
 * Converts between UTF-16 and UTF-8 and measures UTF-8 one sequence at a time. Both conversions
 * from UTF-16 join surrogate pairs and write through AppendCodePoint, but a lone surrogate becomes
 * U+FFFD in Utf16ToUtf8 and its own three bytes in Utf16ToWtf8. Wtf8ToUtf16 accepts those three
 * bytes again, so UTF-16 sent through that pair of functions comes back unchanged.
 */
#include "unicode.h"

namespace favorites {

// Does not check `cp`: a surrogate is written as three bytes, which Utf16ToWtf8 relies on. U+20AC
// gives E2 82 AC.
void AppendCodePoint(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Returns 0 when no well-formed sequence starts at `i`, which must lie inside `s`.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms. The narrowed second byte
  // does the same for E0 and F0, keeps surrogates out after ED, and stops F4 at U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < len; ++k) {
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  }
  return len;
}

std::string Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() + units.size() / 2);
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size()) {
      const char16_t low = units[i + 1];
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
        AppendCodePoint(0x10000 + ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00),
                   &out);
        ++i;
        continue;
      }
    }
    AppendCodePoint((u >= 0xD800 && u <= 0xDFFF) ? U'\uFFFD' : char32_t{u}, &out);
  }
  return out;
}

std::string Utf16ToWtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() + units.size() / 2);
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() &&
        units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendCodePoint(0x10000 + ((char32_t{u} - 0xD800) << 10) + (units[i + 1] - 0xDC00),
                 &out);
      ++i;
    } else {
      AppendCodePoint(u, &out);  // a lone surrogate too, as three bytes
    }
  }
  return out;
}

std::u16string Wtf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, as no sequence yields more units than it has bytes.
  out.reserve(text.size());
  const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  for (size_t i = 0; i < text.size();) {
    if (b(i) < 0x80) {
      out.push_back(static_cast<char16_t>(b(i++)));
      continue;
    }
    size_t len = Utf8SequenceLength(text, i);
    // The one form that UTF-8 forbids and WTF-8 allows: ED A0..BF xx, a
    // surrogate on its own.
    if (len == 0 && b(i) == 0xED && i + 2 < text.size() &&
        b(i + 1) >= 0xA0 && b(i + 1) <= 0xBF && b(i + 2) >= 0x80 &&
        b(i + 2) <= 0xBF) {
      len = 3;
    }
    if (len == 0) {
      out.push_back(u'\uFFFD');
      // Only one byte is skipped, so a broken sequence can give several U+FFFD: E6 97 gives two.
      ++i;
      continue;
    }
    // Keeps the payload bits of the first byte: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3
    // and 4.
    char32_t cp = b(i) & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace favorites
