#include "ip_address.h"

#include <array>
#include <optional>

namespace favorites {
namespace {

// A number of at most `most` digits of base `base` at the start of `*text`,
// taken off it; nullopt when none.
std::optional<unsigned> TakeNumber(std::string_view* text, unsigned base, size_t most) {
  unsigned n = 0;
  size_t digits = 0;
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
  return text.empty();
}

// An IPv6 address in text (RFC 4291 2.2, a final dotted quad allowed) into
// `out`.
bool ParseIpv6(std::string_view text, unsigned char* out) {
  std::array<unsigned char, 16> head{}, tail{};
  size_t head_size = 0, tail_size = 0;
  bool gap = false;  // "::" seen: what follows goes to the tail
  if (text.substr(0, 2) == "::") {
    gap = true;
    text.remove_prefix(2);
  }
  while (!text.empty()) {
    unsigned char* group = gap ? tail.data() + tail_size : head.data() + head_size;
    size_t& size = gap ? tail_size : head_size;
    if (head_size + tail_size + 4 <= 16 &&
        text.find('.') != std::string_view::npos &&
        text.find(':') == std::string_view::npos) {
      if (!ParseIpv4(text, group)) return false;
      size += 4;
      text = {};
      break;
    }
    if (head_size + tail_size + 2 > 16) return false;
    const std::optional<unsigned> n = TakeNumber(&text, 16, 4);
    if (!n) return false;
    group[0] = static_cast<unsigned char>(*n >> 8);
    group[1] = static_cast<unsigned char>(*n & 0xff);
    size += 2;
    if (text.empty()) break;
    if (text.substr(0, 2) == "::") {
      if (gap) return false;
      gap = true;
      text.remove_prefix(2);
    } else if (text.front() == ':' && text.size() > 1) {
      text.remove_prefix(1);
    } else {
      return false;
    }
  }
  if (gap ? head_size + tail_size > 14 : head_size != 16) return false;
  std::array<unsigned char, 16> all{};
  for (size_t i = 0; i < head_size; ++i) all[i] = head[i];
  for (size_t i = 0; i < tail_size; ++i) all[16 - tail_size + i] = tail[i];
  for (size_t i = 0; i < 16; ++i) out[i] = all[i];
  return true;
}

bool IsPublicIpv4(const unsigned char* a) {
  return !(a[0] == 0 ||                                 // unspecified, "this network"
           a[0] == 127 ||                               // loopback
           a[0] == 10 ||                                // private
           (a[0] == 172 && (a[1] & 0xf0) == 16) ||      // private
           (a[0] == 192 && a[1] == 168) ||              // private
           (a[0] == 169 && a[1] == 254));               // link-local
}

}  // namespace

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
  return ParseIpv6(text, bytes) && IsPublicAddress(bytes, 16);
}

}  // namespace favorites
