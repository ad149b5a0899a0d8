#include "url_compare.h"

#include <gtest/gtest.h>

#include <string>

namespace favorites {
namespace {

// Pairs of URLs, most from RFC 3986's own examples (sections 5.2.4, 5.4.2,
// 6.2.2 and 6.2.3), with whether they name the same link exactly and
// loosely.
TEST(UrlKey, PairsFromTheRfcAndLooseMatching) {
  const struct {
    const char* a;
    const char* b;
    bool exact;
    bool loose;
  } kCases[] = {
      // 6.2.2: case, percent-encoding and path segment normalization at once.
      {"example://a/b/c/%7Bfoo%7D", "eXAMPLE://a/./b/../b/%63/%7bfoo%7d", true, true},
      // 6.2.2.1: scheme and host in any case, percent-encodings' hex digits.
      {"HTTP://www.EXAMPLE.com/", "http://www.example.com/", true, true},
      {"http://example.com/a%3ab", "http://example.com/a%3Ab", true, true},
      // 6.2.2.1: userinfo, path and query keep their case.
      {"http://User@example.com/", "http://user@example.com/", false, false},
      {"http://example.com/Path", "http://example.com/path", false, false},
      {"http://example.com/?Q", "http://example.com/?q", false, false},
      // 6.2.2.2: unreserved characters percent-encoded or not; reserved ones
      // stay encoded.
      {"http://example.com/%7Euser", "http://example.com/~user", true, true},
      {"http://ex%41mple.com/%2D%2E%5F%7E", "http://example.com/-._~", true, true},
      {"http://example.com/a%2Fb", "http://example.com/a/b", false, false},
      // 6.2.2.3 and 5.2.4: dot segments.
      {"http://a/b/c/./../../g", "http://a/g", true, true},
      {"http://a/b/c/%2E/%2e%2E/../g", "http://a/g", true, true},
      {"http://a/mid/content=5/../6", "http://a/mid/6", true, true},
      // 5.4.2: ".." above the root goes nowhere.
      {"http://a/../../g", "http://a/g", true, true},
      {"http://a/b/..", "http://a/", true, true},
      {"http://a/b/.", "http://a/b/", true, true},
      {"http://a/b/..g", "http://a/b/g", false, false},
      // 6.2.3: an empty path, an empty port and the default port.
      {"http://example.com", "http://example.com/", true, true},
      {"http://example.com:/", "http://example.com/", true, true},
      {"http://example.com:80/", "http://example.com", true, true},
      {"https://example.com:443/", "https://example.com/", true, true},
      {"ftp://ftp.example.com:21/pub", "ftp://ftp.example.com/pub", true, true},
      {"http://example.com:8080/", "http://example.com/", false, false},
      {"https://example.com:80/", "https://example.com/", false, false},
      {"http://[FE80::1]:80/", "http://[fe80::1]/", true, true},
      // 6.2.3: an empty query is not the same as none.
      {"http://example.com/?", "http://example.com/", false, false},
      // Loose only: the scheme http or https, "www.", a final "/", the
      // fragment.
      {"http://example.com/", "https://example.com/", false, true},
      {"http://www.example.com/", "http://example.com/", false, true},
      {"http://example.com/docs/", "http://example.com/docs", false, true},
      {"http://example.com/docs/?a=1", "http://example.com/docs?a=1", false, true},
      {"http://example.com/page#top", "http://example.com/page", false, true},
      {"http://example.com/page#top", "http://example.com/page#end", false, true},
      {"HTTPS://WWW.Example.COM:443/a/./b/#x", "http://example.com/a/b", false, true},
      // Still different, even loosely.
      {"ftp://example.com/", "http://example.com/", false, false},
      {"http://wwww.example.com/", "http://example.com/", false, false},
      {"http://www./", "http:///", false, false},
      {"http://example.com/a", "http://example.com/b", false, false},
      {"http://example.com/?a=1", "http://example.com/?a=2", false, false},
      // Not web links: only percent-encodings and the scheme's case count.
      {"MAILTO:joe@example.com", "mailto:joe@example.com", true, true},
      {"mailto:Joe@Example.COM", "mailto:joe@example.com", false, false},
      {"javascript:alert(%27hi%27)", "javascript:alert('hi')", false, false},
      {"N/A", "N/A", true, true},
      {"\\\\server\\share\\x", "\\\\server\\share\\x", true, true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(UrlKey(c.a) == UrlKey(c.b), c.exact)
        << c.a << " / " << c.b << ": " << UrlKey(c.a) << " / " << UrlKey(c.b);
    EXPECT_EQ(UrlKey(c.a, UrlMatch::kLoose) == UrlKey(c.b, UrlMatch::kLoose), c.loose)
        << c.a << " / " << c.b << " loosely: " << UrlKey(c.a, UrlMatch::kLoose)
        << " / " << UrlKey(c.b, UrlMatch::kLoose);
  }
}

TEST(UrlKey, KeysAreTheNormalForms) {
  const struct {
    const char* url;
    const char* exact;
    const char* loose;
  } kCases[] = {
      {"eXAMPLE://a/./b/../b/%63/%7bfoo%7d", "example://a/b/c/%7Bfoo%7D",
       "example://a/b/c/%7Bfoo%7D"},
      {"HTTPS://WWW.Example.COM:443", "https://www.example.com/", "http://example.com"},
      {"http://u%3a@Ex.com:0080/%7e?%7e#%7e", "http://u%3A@ex.com/~?~#~", "http://u%3A@ex.com/~?~"},
      {"%zz%4", "%zz%4", "%zz%4"},  // broken percent-encodings stay as they are
      {"", "", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(UrlKey(c.url), c.exact) << c.url;
    EXPECT_EQ(UrlKey(c.url, UrlMatch::kLoose), c.loose) << c.url;
  }
}

TEST(UrlKey, LongPathsTakeOnePass) {
  std::string url = "http://x/";
  for (int i = 0; i < 200000; ++i) url += "a/../";
  EXPECT_EQ(UrlKey(url), "http://x/");
}

}  // namespace
}  // namespace favorites
