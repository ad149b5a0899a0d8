#include "shortcut_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

void AppendUtf8(char32_t cp, std::string* out) {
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

// Decodes UTF-16 code units (after the byte-order mark) to UTF-8. A trailing
// odd byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t i) -> char16_t {
    const auto b0 = static_cast<unsigned char>(bytes[2 * i]);
    const auto b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
    return static_cast<char16_t>(big_endian ? (b0 << 8) | b1 : (b1 << 8) | b0);
  };
  for (size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char16_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(0x10000 + ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00),
                   &out);
        ++i;
        continue;
      }
    }
    AppendUtf8((u >= 0xD800 && u <= 0xDFFF) ? U'\uFFFD' : char32_t{u}, &out);
  }
  return out;
}

// Length of the well-formed UTF-8 character that starts at `s[i]`, or 0.
size_t Utf8CharLength(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c < 0x80) return 1;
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

// Cuts `value` to kMaxURLBytes, moving the cut back to the start of a
// well-formed UTF-8 character that it would split.
std::string_view CutValue(std::string_view value) {
  if (value.size() <= kMaxURLBytes) return value;
  size_t cut = kMaxURLBytes;
  for (size_t back = 1; back <= 3 && back <= cut; ++back) {
    const size_t start = cut - back;
    const size_t len = Utf8CharLength(value, start);
    if (len > back) {
      cut = start;
      break;
    }
    if ((static_cast<unsigned char>(value[start]) & 0xC0) != 0x80) break;
  }
  return value.substr(0, cut);
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') &&
      v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

}  // namespace

std::optional<std::string> FindShortcutURL(std::string_view bytes) {
  std::string decoded;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    decoded = Utf16ToUtf8(bytes.substr(2), false);
    bytes = decoded;
  } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    decoded = Utf16ToUtf8(bytes.substr(2), true);
    bytes = decoded;
  } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
  }

  enum { kBefore, kInside } state = kBefore;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    pos = end;
    while (pos < bytes.size() && (bytes[pos] == '\r' || bytes[pos] == '\n')) {
      ++pos;
    }
    const size_t nul = line.find('\0');
    if (nul != std::string_view::npos) line = line.substr(0, nul);
    line = Trim(line);

    if (!line.empty() && line.front() == '[') {
      const size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        if (state == kInside) return std::nullopt;  // only the first section
        if (EqualsIgnoreAsciiCase(Trim(line.substr(1, close - 1)),
                                  "InternetShortcut")) {
          state = kInside;
        }
        continue;
      }
    }
    if (state != kInside) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (!EqualsIgnoreAsciiCase(Trim(line.substr(0, eq)), "URL")) continue;
    return std::string(CutValue(Unquote(Trim(line.substr(eq + 1)))));
  }
  return std::nullopt;
}

std::string ReadShortcutURL(const std::string& path) {
  // O_NONBLOCK: a FIFO or a device named like a shortcut must not hang us.
  // A folder opens but fails to read (EISDIR), which gives "N/A" below.
  const int fd =
      open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::string(kNoURL);
  // Nearly every shortcut fits the first buffer, read in one call; a short
  // read is the end of the file. Larger files go on into `big`, up to the cap.
  thread_local char first[64 * 1024];
  std::string big;
  std::string_view bytes;
  ssize_t n;
  do {
    n = read(fd, first, sizeof first);
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof first)) {
    big.assign(first, sizeof first);
    while (big.size() < kMaxShortcutRead) {
      const size_t have = big.size();
      const size_t room = std::min(have, kMaxShortcutRead - have);
      big.resize(have + room);
      n = read(fd, big.data() + have, room);
      if (n < 0 && errno == EINTR) {
        big.resize(have);
        continue;
      }
      big.resize(have + static_cast<size_t>(n < 0 ? 0 : n));
      if (n < 0 || static_cast<size_t>(n) < room) break;
    }
    bytes = big;
  } else if (n >= 0) {
    bytes = std::string_view(first, static_cast<size_t>(n));
  }
  close(fd);
  if (n < 0) return std::string(kNoURL);
  std::optional<std::string> url = FindShortcutURL(bytes);
  return url ? std::move(*url) : std::string(kNoURL);
}

}  // namespace favorites
