#include "url.h"

#include <gtest/gtest.h>

namespace favorites {
namespace {

// The examples of RFC 3986 section 5.4, and what redirects send.
TEST(ResolveUrl, FollowsTheReferenceResolutionRules) {
  const char kBase[] = "http://a/b/c/d;p?q";
  const struct { const char* ref; const char* want; } kCases[] = {
      {"g", "http://a/b/c/g"},         {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},       {"/g", "http://a/g"},
      {"//g", "http://g"},             {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},     {"#s", "http://a/b/c/d;p?q#s"},
      {"", "http://a/b/c/d;p?q"},      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},           {"../g", "http://a/b/g"},
      {"../../../g", "http://a/g"},    {"/./g", "http://a/g"},
      {"g/../h", "http://a/b/c/h"},    {"https://B.example:8443/x", "https://b.example:8443/x"},
      {"HTTP://x/a/../b", "http://x/b"}, {"file:///etc/passwd", "file:///etc/passwd"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ResolveUrl(kBase, c.ref), c.want) << c.ref;
  // A URL without a path gets "/" before a relative one.
  EXPECT_EQ(ResolveUrl("http://a.test", "x"), "http://a.test/x");
  // A redirect without a fragment keeps the one it came from.
  EXPECT_EQ(ResolveUrl("http://a.test/p#top", "/q"), "http://a.test/q#top");
}

TEST(ParseUrl, SplitsAuthorityAndKeepsIpv6Brackets) {
  const std::optional<UrlParts> p = ParseUrl("HTTP://user@[::1]:8080/p?q#f");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->scheme, "http");
  EXPECT_EQ(p->userinfo, "user");
  EXPECT_EQ(p->host, "[::1]");
  EXPECT_EQ(p->port, "8080");
  EXPECT_EQ(p->path, "/p");
  EXPECT_EQ(p->query, "q");
  EXPECT_EQ(p->fragment, "f");
  EXPECT_FALSE(ParseUrl("no scheme here"));
  EXPECT_FALSE(ParseUrl(":x"));
  EXPECT_FALSE(ParseUrl("1http://x"));
}

TEST(IsHttpUrl, OnlyHttpAndHttpsWithAHost) {
  for (const char* yes : {"http://a", "HTTPS://a.test/x", "http://127.0.0.1:8/"}) {
    EXPECT_TRUE(IsHttpUrl(yes)) << yes;
  }
  for (const char* no : {"ftp://a/", "file:///x", "javascript:alert(1)", "mailto:a@b",
                         "http:/a", "http://", "N/A", "", "news:x", "http//a"}) {
    EXPECT_FALSE(IsHttpUrl(no)) << no;
  }
}

TEST(IsScriptUrl, ReadsTheSchemeAsBrowsersDo) {
  const struct { const char* url; bool script; } kCases[] = {
      {"javascript:alert(1)", true},
      {"JavaScript:alert(1)", true},
      {" \x01javascript:x", true},
      {"java\tscr\nipt:x", true},
      {"jav\rascript:x", true},
      {"vbscript:msgbox", true},
      {"data:text/html,<script>", true},
      {"DATA:,x", true},
      {"https://example.org/javascript:x", false},
      {"javascripts:x", false},
      {"java script:x", false},
      {"xjavascript:x", false},
      {"javascript", false},
      {"http://x/", false},
      {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsScriptUrl(c.url), c.script) << c.url;
}

TEST(WithoutCredentialsOrFragment, KeepsTheRestAsWritten) {
  const struct { const char* in; const char* want; } kCases[] = {
      {"http://bob:hunter2@a.test/p?q=1#top", "http://a.test/p?q=1"},
      {"HTTPS://Bob@A.test:8443/a%20b", "HTTPS://A.test:8443/a%20b"},
      {"http://[::1]:8080/x#y", "http://[::1]:8080/x"},
      {"http://a.test/p?next=http://u:p@b/", "http://a.test/p?next=http://u:p@b/"},
      {"mailto:someone@a.test", "mailto:someone@a.test"},
      {"no scheme#frag", "no scheme"},
      {"http://a.test", "http://a.test"},
  };
  for (const auto& c : kCases) EXPECT_EQ(WithoutCredentialsOrFragment(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace favorites
