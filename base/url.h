// The URL rules the link check, the pages and `open` share: a URL's scheme,
// splitting a URL into its parts, and resolving a redirect's Location
// against the URL it came from.
#ifndef PINDREL_BASE_URL_H_
#define PINDREL_BASE_URL_H_

#include <optional>
#include <string>
#include <string_view>

namespace favorites {

// A URL's parts (RFC 3986), each without its delimiters. `scheme` and
// `host` are in lower case; `port` is "" where none is given.
struct UrlParts {
  std::string scheme;
  bool has_authority = false;  // "//" followed the scheme
  std::string userinfo;
  std::string host;
  std::string port;
  std::string path;
  bool has_query = false;
  std::string query;
  bool has_fragment = false;
  std::string fragment;
};

// Whether `c` may stand in a scheme (RFC 3986): a letter first, then
// letters, digits, "+", "-" and ".".
bool IsSchemeChar(char c, bool first);

// The length of the scheme that begins `url`, before its ":", or npos when
// `url` begins with none.
size_t SchemeLength(std::string_view url);

// Splits `url`; nullopt when it has no scheme.
std::optional<UrlParts> ParseUrl(std::string_view url);

// The parts joined again.
std::string JoinUrl(const UrlParts& parts);

// An http: or https: URL with a host: the only kind the check fetches.
bool IsHttpUrl(std::string_view url);

// `reference` (a Location header) resolved against `base`, an absolute URL,
// as RFC 3986 section 5.2 says: a relative path, an absolute path, a
// network-path ("//host/..."), or a whole URL, with "." and ".." segments
// removed. The fragment of `base` is kept when `reference` has none.
std::string ResolveUrl(std::string_view base, std::string_view reference);

}  // namespace favorites

#endif  // PINDREL_BASE_URL_H_
