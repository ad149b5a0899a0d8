// A link's text made into the URL a browser makes of it (the WHATWG URL
// rules), in one place: what the check fetches and stores, what `open`
// launches, and what duplicates and dead links compare all come from here.
#ifndef PINDREL_BASE_WEB_URL_H_
#define PINDREL_BASE_WEB_URL_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace favorites {

// A URL as a browser serializes it.
struct WebUrl {
  std::string url;                       // whole, its fragment included
  size_t fragment = std::string::npos;   // where its "#" stands, if it has one

  // The URL without its fragment: what is fetched and compared, since a
  // fragment never leaves the browser.
  std::string_view WithoutFragment() const {
    return std::string_view(url).substr(0, fragment);
  }
};

// The URL that a browser makes of the link text `text` (UTF-8: a shortcut's
// bytes converted from their code page first). Spaces and controls at either
// end are dropped. For http, https, ftp, ws and wss, as the WHATWG URL
// standard parses them: the scheme and the host in lower case, a host with
// letters beyond ASCII converted to its ASCII form (IDNA), an IPv4 address
// in any of its forms written as four decimals and an IPv6 one in its short
// form, the scheme's default port dropped, "\" taken as "/", "." and ".."
// segments (also as "%2e") resolved, an empty path written "/", and in the
// user name, password, path, query and fragment every byte beyond ASCII,
// space and the few characters each part may not hold percent-encoded;
// percent-encodings already there are kept. Other schemes keep their text
// but for the scheme, in lower case, and the bytes beyond ASCII,
// percent-encoded. nullopt, with the reason in `*problem` (if given), for
// a text that holds a control character (tab and line breaks included), has
// no scheme, or whose host or port no browser would take.
std::optional<WebUrl> MakeWebUrl(std::string_view text, std::string* problem = nullptr);

// What a link check stores `text`'s result under and looks it up by: the
// web URL without its fragment, or where MakeWebUrl refuses `text`, the
// text itself.
std::string CheckKey(std::string_view text);

// The ASCII form of the host name `host` (UTF-8, with letters beyond ASCII)
// by IDNA's rules as browsers apply them (UTS #46, nontransitional), in
// lower case; nullopt, with the reason in `*problem`, for a name it cannot
// take. Each system's own library does it: libidn2 on Linux, IdnToAscii on
// Windows.
std::optional<std::string> HostToAscii(std::string_view host, std::string* problem);

}  // namespace favorites

#endif  // PINDREL_BASE_WEB_URL_H_
