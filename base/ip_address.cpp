/*
 * Decides whether an IP address, given as bytes or as text, is on the internet. Text loses its
 * brackets and zone, is parsed as IPv6 if it holds a colon and as a dotted quad otherwise, and
 * then meets the same range checks as raw bytes. Text that does not parse gives false, so a caller
 * cannot tell it from a local address.
 */
#include "ip_address.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace favorites {
namespace {

// A number of at most `most` digits of base `base` at the start of `*text`,
// taken off it; nullopt when none.
std::optional<unsigned> TakeNumber(std::string_view* text, unsigned base, size_t most) {
  unsigned n = 0;
  size_t digits = 0;
  // The digit limit also keeps `n` from overflowing. Further digits stay in the text: "1234" with
  // a limit of 3 gives 123 and leaves "4", on which ParseIpv4 then fails for want of a dot.
  while (digits < text->size() && digits < most) {
    const char c = (*text)[digits];
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    n = n * base + d;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  text->remove_prefix(digits);
  return n;
}

// A dotted quad ("192.0.2.1"), and nothing else, into `out`.
bool ParseIpv4(std::string_view text, unsigned char* out) {
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (text.empty() || text.front() != '.') return false;
      text.remove_prefix(1);
    }
    const std::optional<unsigned> n = TakeNumber(&text, 10, 3);
    if (!n || *n > 255) return false;
    out[i] = static_cast<unsigned char>(*n);
  }
  // Leftover text, such as the ".5" of "1.2.3.4.5", means that this is no address.
  return text.empty();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The mask on the second byte keeps its upper four bits, so 172.16 to 172.31 match and 172.32 does
// not.
bool IsPublicIpv4(const unsigned char* a) {
  return !(a[0] == 0 ||                                 // unspecified, "this network"
           a[0] == 127 ||                               // loopback
           a[0] == 10 ||                                // private
           (a[0] == 172 && (a[1] & 0xf0) == 16) ||      // private
           (a[0] == 192 && a[1] == 168) ||              // private
           (a[0] == 169 && a[1] == 254));               // link-local
}

}  // namespace

// `piece` is the next piece to fill and `i` the position in the text. `compress` is set once "::"
// has been seen, to the index of the first piece after it. Pieces start at zero, so the gap needs
// no writing.
std::optional<std::array<uint16_t, 8>> ParseIpv6(std::string_view s) {
  std::array<uint16_t, 8> pieces{};
  size_t piece = 0, i = 0;
  std::optional<size_t> compress;
  if (s.substr(0, 1) == ":") {
    if (s.substr(0, 2) != "::") return std::nullopt;
    i = 2;
    compress = ++piece;
  }
  while (i < s.size()) {
    // Text after the eighth piece is an error, and this check also keeps the writes below inside
    // the array.
    if (piece == 8) return std::nullopt;
    // The colon that ends a piece is consumed along with it, so one found here is the second of a
    // "::". Two such gaps would leave their lengths undecided.
    if (s[i] == ':') {
      if (compress) return std::nullopt;
      ++i;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    while (length < 4 && i < s.size() && HexDigit(s[i]) >= 0) {
      value = value * 16 + static_cast<unsigned>(HexDigit(s[i]));
      ++i;
      ++length;
    }
    if (i < s.size() && s[i] == '.') {
      // An IPv4 address in its last two pieces.
      if (length == 0 || piece > 6) return std::nullopt;
      // These digits were read as hexadecimal; step back to read them again as decimal.
      i -= length;
      int seen = 0;
      while (i < s.size()) {
        if (seen > 0) {
          if (s[i] != '.' || seen == 4) return std::nullopt;
          ++i;
        }
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
        int number = -1;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
          if (number == 0) return std::nullopt;  // no leading zero
          number = (number < 0 ? 0 : number * 10) + (s[i] - '0');
          if (number > 255) return std::nullopt;
          ++i;
        }
        pieces[piece] = static_cast<uint16_t>(pieces[piece] * 256 + number);
        if (++seen % 2 == 0) ++piece;
      }
      if (seen != 4) return std::nullopt;
      break;
    }
    if (i < s.size()) {
      if (s[i] != ':') return std::nullopt;
      // A single colon may not end the address: "1:" fails here, while "1::" goes on to its second
      // colon.
      if (++i == s.size()) return std::nullopt;
    }
    pieces[piece++] = static_cast<uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces read after "::" to the end, last one first. For "2001:db8::1" the 1 was
    // stored at index 3 and is swapped with the zero at index 7.
    size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(pieces[piece], pieces[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return pieces;
}

bool IsPublicAddress(const unsigned char* bytes, size_t size) {
  if (size == 4) return IsPublicIpv4(bytes);
  if (size != 16) return false;
  bool zero_head = true;  // the first 80 bits are zero
  for (size_t i = 0; i < 10; ++i) zero_head = zero_head && bytes[i] == 0;
  if (zero_head && bytes[10] == 0xff && bytes[11] == 0xff) return IsPublicIpv4(bytes + 12);
  if (zero_head && bytes[10] == 0 && bytes[11] == 0 && bytes[12] == 0 && bytes[13] == 0 &&
      bytes[14] == 0 && bytes[15] <= 1) {
    return false;  // :: and ::1
  }
  // The mask drops the lowest bit, so both fc and fd match.
  if ((bytes[0] & 0xfe) == 0xfc) return false;                      // fc00::/7
  if (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80) return false;  // fe80::/10
  return true;
}

bool IsPublicAddress(std::string_view text) {
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
    text = text.substr(1, text.size() - 2);
  }
  unsigned char bytes[16];
  if (text.find(':') == std::string_view::npos) {
    return ParseIpv4(text, bytes) && IsPublicIpv4(bytes);
  }
  if (const size_t zone = text.find('%'); zone != std::string_view::npos) {
    text = text.substr(0, zone);
  }
  const std::optional<std::array<uint16_t, 8>> pieces = ParseIpv6(text);
  if (!pieces) return false;
  for (size_t i = 0; i < 8; ++i) {
    // High byte first, the network order that the byte overload expects.
    bytes[2 * i] = static_cast<unsigned char>((*pieces)[i] >> 8);
    bytes[2 * i + 1] = static_cast<unsigned char>((*pieces)[i] & 0xff);
  }
  return IsPublicAddress(bytes, 16);
}

}  // namespace favorites
