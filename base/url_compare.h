// When two URLs name the same link: the key that merging and the duplicates
// listing compare. The written URL is never changed; only its key is.
#ifndef PINDREL_BASE_URL_COMPARE_H_
#define PINDREL_BASE_URL_COMPARE_H_

#include <string>
#include <string_view>

namespace favorites {

enum class UrlMatch {
  // RFC 3986's syntax-based normalization, and the scheme-based part that
  // needs nothing but the URL:
  //  - the scheme and the host in lower case (ASCII letters only);
  //  - percent-encodings with upper-case hex digits, and those of
  //    unreserved characters (letters, digits, "-", ".", "_", "~") decoded;
  //  - the scheme's default port dropped, and an empty port (http, https,
  //    ftp, ws, wss, gopher);
  //  - with an authority, an empty path written as "/" and dot segments
  //    ("." and "..") removed.
  // Userinfo, query and fragment keep their case, and empty delimiters stay:
  // "http://x/?" is not "http://x/".
  kExact,
  // kExact, and also: "https" taken as "http", a leading "www." of the host
  // dropped, a final "/" of the path dropped, and the fragment dropped.
  kLoose,
};

// The key of `url` under `match`: two URLs name the same link when their
// keys are equal. The key is made of the URL a browser makes of the text
// (MakeWebUrl), so that spellings a browser takes as one URL are one link.
// A text that is no URL (no scheme) is its own key, but for its
// percent-encodings.
std::string UrlKey(std::string_view url, UrlMatch match = UrlMatch::kExact);

}  // namespace favorites

#endif  // PINDREL_BASE_URL_COMPARE_H_
