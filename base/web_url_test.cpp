#include "web_url.h"

#include <gtest/gtest.h>

namespace favorites {
namespace {

// What browsers make of link texts: the same bytes on every system.
TEST(MakeWebUrl, GivesTheUrlABrowserMakes) {
  const struct { const char* text; const char* want; } kCases[] = {
      // Spaces and letters beyond ASCII, percent-encoded as UTF-8, each part
      // with its own set; percent-encodings already there stay.
      {"http://host/caf\xC3\xA9.html", "http://host/caf%C3%A9.html"},
      {"http://host/new page.html?a b=c d#top x", "http://host/new%20page.html?a%20b=c%20d#top%20x"},
      {"http://host/a%20b/%zz?q='x'", "http://host/a%20b/%zz?q=%27x%27"},
      {"http://host/{x}`<y>\"?{x}`#{x}`", "http://host/%7Bx%7D%60%3Cy%3E%22?{x}`#{x}%60"},
      {"mailto:J\xC3\xBCrgen@example.org?subject=Gr\xC3\xBC\xC3\x9F" "e x",
       "mailto:J%C3%BCrgen@example.org?subject=Gr%C3%BC%C3%9Fe%20x"},
      {"mailto:a b@example.org", "mailto:a b@example.org"},  // an opaque path keeps it
      {"foo://h\xC3\xA9/a b", "foo://h%C3%A9/a%20b"},
      // Scheme and host in lower case, host names beyond ASCII by IDNA.
      {"HTTP://RECIPES.com", "http://recipes.com/"},
      {"http://www.m\xC3\xBCller.de/", "http://www.xn--mller-kva.de/"},
      {"http://WWW.M\xC3\x9CLLER.DE/x", "http://www.xn--mller-kva.de/x"},
      {"https://b\xC3\xBC" "cher.example/", "https://xn--bcher-kva.example/"},
      {"http://\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.jp/", "http://xn--wgv71a119e.jp/"},
      {"http://m%C3%BCller.de/", "http://xn--mller-kva.de/"},
      // Ports, slashes, dot segments.
      {"http://host:80/", "http://host/"},
      {"https://host:0443/", "https://host/"},
      {"http://host:08080", "http://host:8080/"},
      {"http://host:/x", "http://host/x"},
      {"http:\\\\host\\a\\b", "http://host/a/b"},
      {"http:host/x", "http://host/x"},
      {"http:///host/x", "http://host/x"},
      {"http://host/a/./b/../c/%2e%2E/d/.", "http://host/a/d/"},
      {"http://host/a/..", "http://host/"},
      {"http://host//a", "http://host//a"},
      // Addresses.
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://3232235777/", "http://192.168.1.1/"},
      {"http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080/"},
      {"http://[2001:DB8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/"},
      {"http://[::ffff:192.0.2.1]/", "http://[::ffff:c000:201]/"},
      // User name and password kept, encoded; an empty pair dropped.
      {"http://bob:p@ss w@host/", "http://bob:p%40ss%20w@host/"},
      {"http://@host/", "http://host/"},
      // Spaces and controls at the ends do not count.
      {"  http://host/x \x01", "http://host/x"},
      {"ftp://FTP.host:21/pub", "ftp://ftp.host/pub"},
  };
  for (const auto& c : kCases) {
    std::string problem;
    const std::optional<WebUrl> web = MakeWebUrl(c.text, &problem);
    ASSERT_TRUE(web) << c.text << ": " << problem;
    EXPECT_EQ(web->url, c.want) << c.text;
    // What it makes it takes as it is.
    const std::optional<WebUrl> again = MakeWebUrl(web->url);
    ASSERT_TRUE(again) << web->url;
    EXPECT_EQ(again->url, web->url);
  }
}

TEST(MakeWebUrl, RefusesWhatNoBrowserTakesAndSaysWhy) {
  const struct { const char* text; const char* problem; } kCases[] = {
      {"http://host/a\tb", "it holds a control character"},
      {"http://host/a\x7F" "b", "it holds a control character"},
      {"www.example.com", "it has no scheme"},
      {"http:///?x", "it has no host"},
      {"http://user@/x", "it has no host"},
      {"http://host:8o/", "its port is not a number"},
      {"http://host:65536/", "its port is beyond 65535"},
      {"http://ho%20st/", "its host holds a character no host name may hold"},
      {"http://a<b/", "its host holds a character no host name may hold"},
      {"http://1.2.3.256/", "its host is not a valid IPv4 address"},
      {"http://1.2.3.4.5/", "its host is not a valid IPv4 address"},
      {"http://[1:2::3::4]/", "its host is not a valid IPv6 address"},
      {"http://[::1/", "its host is not a valid IPv6 address"},
  };
  for (const auto& c : kCases) {
    std::string problem;
    EXPECT_FALSE(MakeWebUrl(c.text, &problem)) << c.text;
    EXPECT_EQ(problem, c.problem) << c.text;
  }
  std::string problem;
  // U+0378 is no character yet: no IDNA takes it.
  EXPECT_FALSE(MakeWebUrl("http://a\xC3\xA9\xCD\xB8" "b.example/", &problem));
  EXPECT_TRUE(problem.starts_with("its host name is not a valid international name (")) << problem;
}

// The fragment stays in the URL but not in what a check fetches and keys.
TEST(MakeWebUrl, KeepsTheFragmentApart) {
  const std::optional<WebUrl> web = MakeWebUrl("http://Host/page.html#Part 2");
  ASSERT_TRUE(web);
  EXPECT_EQ(web->url, "http://host/page.html#Part%202");
  EXPECT_EQ(web->WithoutFragment(), "http://host/page.html");
  EXPECT_EQ(CheckKey("HTTP://HOST/page.html#a"), CheckKey("http://host/page.html"));
  EXPECT_EQ(CheckKey("http://host/x?#"), "http://host/x?");
  // A text no browser takes is its own key.
  EXPECT_EQ(CheckKey("http://host/a\tb"), "http://host/a\tb");
}

}  // namespace
}  // namespace favorites
