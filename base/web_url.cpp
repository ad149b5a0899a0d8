#include "web_url.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "ascii.h"
#include "ip_address.h"
#include "url.h"

namespace favorites {
namespace {

// The characters each part percent-encodes, beyond the controls and every
// byte past ASCII, which all of them encode.
constexpr std::string_view kFragmentSet = " \"<>`";
constexpr std::string_view kQuerySet = " \"#<>'";  // a special scheme's query
constexpr std::string_view kPathSet = " \"#<>?`{}";
constexpr std::string_view kUserinfoSet = " \"#<>?`{}/:;=@[\\]^|";
constexpr std::string_view kOtherQuerySet = " \"#<>";  // other schemes' query

// The characters a host never holds once decoded.
constexpr std::string_view kForbiddenInHost = " #%/:<>?@[\\]^|";

bool IsSpecial(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "ws" ||
         scheme == "wss";
}

std::string_view DefaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  return "21";  // ftp
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendEncoded(std::string_view text, std::string_view set, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || set.find(c) != std::string_view::npos) {
      out->push_back('%');
      out->push_back(kHex[byte >> 4]);
      out->push_back(kHex[byte & 15]);
    } else {
      out->push_back(c);
    }
  }
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low < 0) {
      out.push_back(text[i]);
    } else {
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    }
  }
  return out;
}

bool IsSingleDot(std::string_view s) { return s == "." || EqualsIgnoringAsciiCase(s, "%2e"); }

bool IsDoubleDot(std::string_view s) {
  return s == ".." || EqualsIgnoringAsciiCase(s, ".%2e") ||
         EqualsIgnoringAsciiCase(s, "%2e.") || EqualsIgnoringAsciiCase(s, "%2e%2e");
}

// The path of a special URL, from its first "/" or "\" on (or "" for none):
// segments encoded, dot segments resolved, never empty.
std::string SpecialPath(std::string_view input) {
  if (!input.empty() && (input.front() == '/' || input.front() == '\\')) input.remove_prefix(1);
  std::vector<std::string> segments;
  std::string segment;
  for (size_t i = 0; i <= input.size(); ++i) {
    const bool end = i == input.size();
    if (!end && input[i] != '/' && input[i] != '\\') {
      AppendEncoded(input.substr(i, 1), kPathSet, &segment);
      continue;
    }
    if (IsDoubleDot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (end) segments.emplace_back();
    } else if (IsSingleDot(segment)) {
      if (end) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    segment.clear();
  }
  std::string path;
  for (const std::string& s : segments) path.append("/").append(s);
  return path;
}

// An IPv4 number: decimal, "0x" hexadecimal or "0" octal; nullopt for one
// that is none of these, or beyond 2^32.
std::optional<uint64_t> Ipv4Number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  uint64_t n = 0;
  for (const char c : s) {
    const int d = HexValue(c);
    if (d < 0 || d >= radix) return std::nullopt;
    n = n * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
    if (n > 0xFFFFFFFFULL * 256) return std::nullopt;
  }
  return n;
}

// Whether the host's last label (a final empty one aside) is a number, which
// makes the whole host an IPv4 address or nothing.
bool EndsInANumber(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  const size_t dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  if (last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         last.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string_view::npos;
}

std::optional<std::string> Ipv4Host(std::string_view host) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      parts.push_back(host.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<uint64_t> numbers;
  for (const std::string_view part : parts) {
    const std::optional<uint64_t> n = Ipv4Number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const size_t last_bytes = 5 - numbers.size();
  if (numbers.back() >= (uint64_t{1} << (8 * last_bytes))) return std::nullopt;
  uint64_t address = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!out.empty()) out.push_back('.');
    out.append(std::to_string((address >> shift) & 255));
  }
  return out;
}

// An IPv6 address, without its brackets, in its short form; nullopt for
// text that is none.
std::optional<std::string> Ipv6Host(std::string_view s) {
  const std::optional<std::array<uint16_t, 8>> parsed = ParseIpv6(s);
  if (!parsed) return std::nullopt;
  const std::array<uint16_t, 8>& pieces = *parsed;
  // The longest run of two or more zero pieces (the first of equals) is "::".
  size_t best = 8, best_length = 1;
  for (size_t at = 0; at < 8;) {
    size_t end = at;
    while (end < 8 && pieces[end] == 0) ++end;
    if (end - at > best_length) {
      best = at;
      best_length = end - at;
    }
    at = end == at ? at + 1 : end;
  }
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t p = 0; p < 8; ++p) {
    if (p == best) {
      out.append(p == 0 ? "::" : ":");
      p += best_length - 1;
      continue;
    }
    std::string hex;
    for (unsigned v = pieces[p]; v != 0 || hex.empty(); v /= 16) hex.insert(hex.begin(), kHex[v % 16]);
    out.append(hex);
    if (p != 7) out.push_back(':');
  }
  return out;
}

// A special URL's host as written between "//" and its port.
std::optional<std::string> SpecialHost(std::string_view written, std::string* problem) {
  if (written.empty()) {
    *problem = "it has no host";
    return std::nullopt;
  }
  if (written.front() == '[') {
    std::optional<std::string> v6;
    if (written.back() == ']') v6 = Ipv6Host(written.substr(1, written.size() - 2));
    if (!v6) {
      *problem = "its host is not a valid IPv6 address";
      return std::nullopt;
    }
    return "[" + *v6 + "]";
  }
  std::string host = PercentDecoded(written);
  bool ascii = true;
  for (const char c : host) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) {
    std::string reason;
    std::optional<std::string> converted = HostToAscii(host, &reason);
    if (!converted) {
      *problem = "its host name is not a valid international name (" + reason + ")";
      return std::nullopt;
    }
    host = std::move(*converted);
  }
  for (char& c : host) {
    c = AsciiLower(c);
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || kForbiddenInHost.find(c) != std::string_view::npos) {
      *problem = "its host holds a character no host name may hold";
      return std::nullopt;
    }
  }
  if (host.empty()) {
    *problem = "it has no host";
    return std::nullopt;
  }
  if (EndsInANumber(host)) {
    std::optional<std::string> v4 = Ipv4Host(host);
    if (!v4) *problem = "its host is not a valid IPv4 address";
    return v4;
  }
  return host;
}

// The query and fragment that end a URL, `tail` from its "?" or "#" on
// ("" for neither), each encoded with its own set, the query's `query_set`.
void AppendQueryAndFragment(std::string_view tail, std::string_view query_set, WebUrl* web) {
  std::string& out = web->url;
  const size_t hash = tail.find('#');
  if (!tail.empty() && tail.front() == '?') {
    out.push_back('?');
    AppendEncoded(tail.substr(1, hash == std::string_view::npos ? hash : hash - 1), query_set,
                  &out);
  }
  if (hash != std::string_view::npos) {
    web->fragment = out.size();
    out.push_back('#');
    AppendEncoded(tail.substr(hash + 1), kFragmentSet, &out);
  }
}

// The parts of a special URL after "scheme:", serialized into `*out`.
bool AppendSpecial(std::string_view scheme, std::string_view rest, WebUrl* web,
                   std::string* problem) {
  std::string& out = web->url;
  out.append("://");
  // Any slashes, either way, stand before the authority.
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  const size_t authority_end = rest.find_first_of("/\\?#");
  std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

  // The last "@" ends the user name and password; an earlier one is theirs.
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    const size_t colon = userinfo.find(':');
    const std::string_view user = userinfo.substr(0, colon);
    const std::string_view password =
        colon == std::string_view::npos ? std::string_view() : userinfo.substr(colon + 1);
    if (!user.empty() || !password.empty()) {
      AppendEncoded(user, kUserinfoSet, &out);
      if (!password.empty()) {
        out.push_back(':');
        AppendEncoded(password, kUserinfoSet, &out);
      }
      out.push_back('@');
    }
  }
  // The port follows the first ":" outside an IPv6 address's brackets.
  size_t colon = std::string_view::npos;
  bool in_brackets = false;
  for (size_t i = 0; i < authority.size() && colon == std::string_view::npos; ++i) {
    if (authority[i] == '[') in_brackets = true;
    if (authority[i] == ']') in_brackets = false;
    if (authority[i] == ':' && !in_brackets) colon = i;
  }
  const std::optional<std::string> host = SpecialHost(authority.substr(0, colon), problem);
  if (!host) return false;
  out.append(*host);
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    if (port.find_first_not_of("0123456789") != std::string_view::npos) {
      *problem = "its port is not a number";
      return false;
    }
    unsigned long value = 0;
    for (const char c : port) {
      value = value * 10 + static_cast<unsigned long>(c - '0');
      if (value > 65535) {
        *problem = "its port is beyond 65535";
        return false;
      }
    }
    const std::string written = std::to_string(value);
    if (!port.empty() && written != DefaultPort(scheme)) out.append(":").append(written);
  }

  const size_t path_end = std::min(rest.find_first_of("?#"), rest.size());
  out.append(SpecialPath(rest.substr(0, path_end)));
  AppendQueryAndFragment(rest.substr(path_end), kQuerySet, web);
  return true;
}

// The text after "scheme:" of any other scheme, with only the bytes that
// are no URL's own encoded: after "//" as a path is, else (an opaque path,
// as "mailto:") only controls and bytes beyond ASCII.
void AppendOther(std::string_view rest, WebUrl* web) {
  web->url.push_back(':');
  const size_t path_end = std::min(rest.find_first_of("?#"), rest.size());
  const bool opaque = rest.substr(0, 2) != "//";
  AppendEncoded(rest.substr(0, path_end), opaque ? std::string_view() : kPathSet, &web->url);
  AppendQueryAndFragment(rest.substr(path_end), kOtherQuerySet, web);
}

}  // namespace

std::optional<WebUrl> MakeWebUrl(std::string_view text, std::string* problem) {
  std::string ignored;
  if (problem == nullptr) problem = &ignored;
  text = TrimSpacesAndControls(text);
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      *problem = "it holds a control character";
      return std::nullopt;
    }
  }
  const size_t scheme_length = SchemeLength(text);
  if (scheme_length == std::string_view::npos) {
    *problem = "it has no scheme";
    return std::nullopt;
  }
  WebUrl web;
  web.url.reserve(text.size() + 8);
  for (const char c : text.substr(0, scheme_length)) web.url.push_back(AsciiLower(c));
  const std::string scheme = web.url;
  const std::string_view rest = text.substr(scheme_length + 1);
  if (IsSpecial(scheme)) {
    if (!AppendSpecial(scheme, rest, &web, problem)) return std::nullopt;
  } else {
    AppendOther(rest, &web);
  }
  return web;
}

std::string CheckKey(std::string_view text) {
  const std::optional<WebUrl> web = MakeWebUrl(text);
  return web ? std::string(web->WithoutFragment()) : std::string(text);
}

}  // namespace favorites
