#include "unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace favorites {
namespace {

// Names as Windows may hold them, lone surrogates included, come back from
// the round trip unit for unit.
TEST(Wtf8, EveryUtf16NameSurvivesTheRoundTrip) {
  const struct {
    const char* what;
    std::u16string name;
    std::string wtf8;
  } kCases[] = {
      {"ASCII", u"Mail.url", "Mail.url"},
      {"two and three bytes", u"caf\u00e9 \u65e5\u672c", "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
      {"a pair is one 4-byte sequence", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"lone high surrogate", std::u16string(u"a") + char16_t{0xD83D} + u"b",
       "a\xED\xA0\xBD" "b"},
      {"lone low surrogate at the end", std::u16string(u"x") + char16_t{0xDE00},
       "x\xED\xB8\x80"},
      {"low before high is two lone ones",
       std::u16string{char16_t{0xDC00}, char16_t{0xD800}},
       "\xED\xB0\x80\xED\xA0\x80"},
      {"U+FFFD itself", u"\uFFFD", "\xEF\xBF\xBD"},
      {"NUL inside", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"empty", u"", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Utf16ToWtf8(c.name), c.wtf8) << c.what;
    EXPECT_EQ(Wtf8ToUtf16(c.wtf8), c.name) << c.what;
  }
}

TEST(Wtf8, BytesThatAreNoSequenceBecomeReplacementCharacters) {
  const struct {
    const char* what;
    std::string in;
    std::u16string want;
  } kCases[] = {
      {"Latin-1 byte", "caf\xE9", u"caf\uFFFD"},
      {"stray continuation", "\x80" "a", u"\uFFFD" u"a"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"cut short at the end", "a\xE6\x97", u"a\uFFFD\uFFFD"},
      {"surrogate form cut short", "\xED\xA0", u"\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Wtf8ToUtf16(c.in), c.want) << c.what;
  // Well-formed text is not what the shortcut reader's stricter decoder
  // would replace: both give the same for valid input.
  const std::u16string text = u"\u00e9\U0001F600z";
  EXPECT_EQ(Utf16ToWtf8(text), Utf16ToUtf8(text));
}

}  // namespace
}  // namespace favorites
