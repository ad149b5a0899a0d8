/*
 * Turns a shortcut's bytes into its URL and saved time. ReadShortcutURL fetches the bytes through
 * ReadSmallFile, and ShortcutURL passes them to FindShortcutFields, which does the parsing: it
 * decodes UTF-16 where a byte-order mark asks for it, walks the lines once and notes the first
 * matching keys in Lookup records. Only after the walk are the noted values converted, by
 * DecodeUtf7 for the wide section's URL and by ShortcutModified for the time. The records hold
 * views, not copies, so the text must stay alive until the result is built.
 */
#include "shortcut_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ascii.h"
#include "civil_time.h"
#include "unicode.h"

namespace favorites {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Decodes UTF-16 bytes (after the byte-order mark); a trailing odd byte is
// dropped.
std::string DecodeUtf16(std::string_view bytes, bool big_endian) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // Without the unsigned cast a byte from 0x80 up could sign-extend and spoil the OR below.
    // Little-endian 41 00 gives 0x0041, "A".
    const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
    const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] =
        static_cast<char16_t>(big_endian ? (b0 << 8) | b1 : (b1 << 8) | b0);
  }
  return Utf16ToUtf8(units);
}

std::string_view Unquote(std::string_view v) {
  // The size test keeps a lone quote from matching itself as both ends.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') &&
      v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // Also the answer for "=" and "-", so either one ends a base64 run.
  return -1;
}

// Where the next byte of one value stands in `bytes` at or after a
// position, found with memchr and kept until the position passes it, so
// that the whole file is searched once for it however many lines it has.
class NextByte {
 public:
  NextByte(std::string_view bytes, char byte) : bytes_(bytes), byte_(byte) {}

  // The first `byte` at `pos` or after, or the size of `bytes`.
  size_t From(size_t pos) {
    // Right only while positions never go back: an earlier match would be missed. Once the byte is
    // not found, at_ is the size and no further search runs.
    if (!searched_ || at_ < pos) {
      searched_ = true;
      const void* found = std::memchr(bytes_.data() + pos, byte_, bytes_.size() - pos);
      at_ = found == nullptr ? bytes_.size()
                             : static_cast<size_t>(static_cast<const char*>(found) -
                                                   bytes_.data());
    }
    return at_;
  }

 private:
  std::string_view bytes_;
  char byte_;
  size_t at_ = 0;
  bool searched_ = false;  // at_ holds a position
};

// The first key of one name in the first section of one name.
struct Lookup {
  // Moves forward only, so a later section of the same name can't reopen the lookup.
  enum State { kNotSeen, kInside, kDone } state = kNotSeen;
  bool found = false;
  bool has_value = false;
  bool cut = false;  // the value ran into the end of a partial file
  std::string_view value;
};

}  // namespace

std::string ReadShortcutURL(const std::string& path, std::string* problem,
                            FileTimes* times) {
  return ShortcutURL(ReadSmallFile(path, problem, times), times);
}

std::string ShortcutURL(const std::optional<SmallFile>& file, FileTimes* times) {
  if (!file) return std::string(kNoURL);
  ShortcutFields fields = FindShortcutFields(file->bytes, file->whole);
  if (times != nullptr) times->saved = fields.modified;
  return fields.url ? std::move(*fields.url) : std::string(kNoURL);
}

std::optional<std::string> DecodeUtf7(std::string_view text) {
  std::u16string units;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') return std::nullopt;
    if (c != '+') {
      units.push_back(static_cast<char16_t>(c));
      ++i;
      continue;
    }
    ++i;
    if (i < text.size() && text[i] == '-') {  // "+-" is a plain "+"
      units.push_back(u'+');
      ++i;
      continue;
    }
    // Each digit adds six bits, and a unit leaves once 16 are there. For "+AGE-" the digits 0, 6,
    // 4 make 18 bits of value 388; 388 >> 2 is 97, "a", and the two bits left are zero.
    unsigned bits = 0;
    int bit_count = 0;
    size_t run = 0;
    for (; i < text.size(); ++i, ++run) {
      const int v = Base64Value(text[i]);
      if (v < 0) break;
      bits = (bits << 6) | static_cast<unsigned>(v);
      bit_count += 6;
      if (bit_count >= 16) {
        bit_count -= 16;
        units.push_back(static_cast<char16_t>((bits >> bit_count) & 0xFFFF));
        // Drops the bits already sent, so at most 14 wait for the next digit and nothing
        // overflows.
        bits &= (1u << bit_count) - 1;
      }
    }
    // A run holds whole code units: what is left over is padding, fewer
    // than six bits and all zero.
    if (run == 0 || bit_count >= 6 || bits != 0) return std::nullopt;
    if (i < text.size() && text[i] == '-') ++i;  // absorbed; any other ends it too
  }
  std::string out;
  // Surrogates are paired only once all units are collected, so a pair may be split between two
  // base64 runs.
  for (size_t k = 0; k < units.size(); ++k) {
    const char16_t u = units[k];
    // The test on the raw text can't see a NUL that was written in base64.
    if (u == 0) return std::nullopt;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (k + 1 >= units.size() || units[k + 1] < 0xDC00 ||
          units[k + 1] > 0xDFFF) {
        return std::nullopt;
      }
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      AppendCodePoint(0x10000 + ((char32_t{u} - 0xD800) << 10) +
                     (units[k + 1] - 0xDC00),
                 &out);
      ++k;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::nullopt;
    } else {
      AppendCodePoint(u, &out);
    }
  }
  return out;
}

long long ShortcutModified(std::string_view value) {
  if (value.size() < 16) return 0;
  std::uint64_t ticks = 0;
  // "0102000000000000" ends with byte 02, then byte 01, so ticks is 0x0201.
  for (int i = 7; i >= 0; --i) {  // little-endian: the last byte is the highest
    unsigned byte = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = value[static_cast<size_t>(2 * i + k)];
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else {
        return 0;
      }
      byte = byte * 16 + digit;
    }
    ticks = ticks << 8 | byte;
  }
  const std::optional<long long> seconds = SecondsFromFiletime(ticks);
  // A time at or before 1970 becomes 0, the same as no time.
  return seconds && *seconds > 0 ? *seconds : 0;
}

std::optional<std::string> FindShortcutURL(std::string_view bytes, bool whole) {
  return FindShortcutFields(bytes, whole).url;
}

ShortcutFields FindShortcutFields(std::string_view bytes, bool whole) {
  // Declared out here because `bytes` and the lookups' values may point into it until the return.
  std::string decoded;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    decoded = DecodeUtf16(bytes.substr(2), false);
    bytes = decoded;
  } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    decoded = DecodeUtf16(bytes.substr(2), true);
    bytes = decoded;
  } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
  }

  Lookup plain, wide;  // [InternetShortcut] and [InternetShortcut.W]
  Lookup modified;     // its key "Modified", in [InternetShortcut]
  Lookup* current = nullptr;
  NextByte next_cr(bytes, '\r'), next_lf(bytes, '\n'), next_nul(bytes, '\0');
  size_t pos = 0;
  // Stops early once both sections have closed. "Modified" loses nothing by this, as it is taken
  // only inside the plain one.
  while (pos < bytes.size() &&
         (plain.state != Lookup::kDone || wide.state != Lookup::kDone)) {
    const size_t end = std::min(next_cr.From(pos), next_lf.From(pos));
    const bool ends_file = end == bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    const size_t nul_at = next_nul.From(pos);
    // A NUL past this line's end belongs to a later line, and next_nul keeps its position until
    // then.
    const size_t nul = nul_at < end ? nul_at - pos : std::string_view::npos;
    pos = end;
    while (pos < bytes.size() && (bytes[pos] == '\r' || bytes[pos] == '\n')) {
      ++pos;
    }
    if (nul != std::string_view::npos) line = line.substr(0, nul);
    line = Trim(line);

    if (!line.empty() && line.front() == '[') {
      // A "[" line without "]" is no header and goes on to be read as a key.
      const size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        // A header of any name closes the open section, and keys are then skipped until a wanted
        // section opens.
        if (current != nullptr) current->state = Lookup::kDone;
        current = nullptr;
        const std::string_view name = Trim(line.substr(1, close - 1));
        for (Lookup* l : {&plain, &wide}) {
          const std::string_view want =
              l == &plain ? "InternetShortcut" : "InternetShortcut.W";
          if (l->state == Lookup::kNotSeen && EqualsIgnoringAsciiCase(name, want)) {
            l->state = Lookup::kInside;
            current = l;
          }
        }
        continue;
      }
    }
    if (current == nullptr) continue;
    const size_t eq = line.find('=');
    const std::string_view key =
        Trim(eq == std::string_view::npos ? line : line.substr(0, eq));
    if (current == &plain && !modified.found &&
        EqualsIgnoringAsciiCase(key, "Modified")) {
      // Set even when the key has no value, so a second "Modified" never replaces the first.
      modified.found = true;
      if (eq != std::string_view::npos) modified.value = Trim(line.substr(eq + 1));
      continue;
    }
    if (current->found || !EqualsIgnoringAsciiCase(key, "URL")) continue;
    current->found = true;
    current->has_value = eq != std::string_view::npos;
    if (current->has_value) current->value = Unquote(Trim(line.substr(eq + 1)));
    // Only a value that touches the end of the bytes can be incomplete; a line break or a NUL
    // after it proves it whole.
    current->cut = ends_file && nul == std::string_view::npos && !whole;
  }

  ShortcutFields fields;
  // A value cut short by the end of a partial read still holds its first
  // 16 digits, or too few to count.
  fields.modified = ShortcutModified(modified.value);
  // If any test here or the decoding fails, the plain section's URL is used instead.
  if (wide.found && wide.has_value && !wide.cut && !wide.value.empty()) {
    if (std::optional<std::string> url = DecodeUtf7(wide.value)) {
      if (!url->empty()) {
        fields.url = std::move(url);
        return fields;
      }
    }
  }
  // "URL=" with nothing after it gives an empty string, not nullopt. The copy is needed because
  // the view may point into `decoded`.
  if (plain.found && plain.has_value && !plain.cut) fields.url = std::string(plain.value);
  return fields;
}

}  // namespace favorites
