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

// A URL's parts as views into its text (RFC 3986), each without its
// delimiters and as written: nothing is decoded or folded.
struct UrlView {
  std::string_view scheme;  // "" for a relative reference
  bool has_authority = false;  // "//" followed the scheme
  std::string_view authority;  // "userinfo@host:port"
  bool has_userinfo = false;
  std::string_view userinfo;
  std::string_view host;  // "[v6]" keeps its brackets
  std::string_view port;
  std::string_view path;
  bool has_query = false;
  std::string_view query;
  bool has_fragment = false;
  std::string_view fragment;
};

// Splits `url`, which must outlive the views; nullopt when it has no scheme.
// The one splitter of URLs: the parts, the comparison key and the pages'
// host all come from it.
std::optional<UrlView> SplitUrl(std::string_view url);
// Splits a reference that may be relative ("../a", "//host/b", "/c?d"): a
// scheme is taken only where `reference` begins with one.
UrlView SplitReference(std::string_view reference);

// RFC 3986's remove_dot_segments: "." and ".." segments of `path` resolved.
std::string RemoveDotSegments(std::string_view path);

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

// `s` without the spaces and controls (bytes up to 0x20) at either end, as
// browsers take a URL's text.
std::string_view TrimSpacesAndControls(std::string_view s);

// The scheme of `url` in lower case, read as browsers read it (leading and
// trailing spaces and controls, and tabs and line breaks anywhere, do not
// count); "" when it has none, or one longer than ten letters.
std::string BrowserScheme(std::string_view url);

// True for the links the program lets a user follow: web pages and mail
// (http, https, ftp, mailto), read as BrowserScheme() reads them. Anything
// else may run a program (file:, a path, ms-msdt:) or a script.
bool IsWebLink(std::string_view url);

// True for a URL that a browser would run as a script, or open as a page
// made of the URL itself: javascript:, vbscript: and data:, read as
// browsers read a URL (leading spaces and controls, and tabs and line
// breaks anywhere, do not count; any case).
bool IsScriptUrl(std::string_view url);

// `url` without its user name, password and fragment, for a URL that goes
// to a third party; the rest as written. A URL without a scheme is returned
// without its fragment.
std::string WithoutCredentialsOrFragment(std::string_view url);

// An http: or https: URL with a host: the only kind the check fetches.
bool IsHttpUrl(std::string_view url);

// `reference` (a Location header) resolved against `base`, an absolute URL,
// as RFC 3986 section 5.2 says: a relative path, an absolute path, a
// network-path ("//host/..."), or a whole URL, with "." and ".." segments
// removed. The fragment of `base` is kept when `reference` has none.
std::string ResolveUrl(std::string_view base, std::string_view reference);

}  // namespace favorites

#endif  // PINDREL_BASE_URL_H_
