/*
 * Runs tables of byte strings through AnsiCodePage, first with the default code page and then with
 * ones loaded by number. Expected text is spelled out as UTF-8 bytes. The tables come from the
 * platform's own converter, so the tests also depend on the code pages it offers.
 */
#include "code_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace favorites {
namespace {

// Malformed sequences fall back byte by byte, not as a whole: E6 97 lacks its third byte, so it
// becomes the two characters U+00E6 and U+2014.
TEST(AnsiCodePage, ConvertsOnlyBytesThatAreNotUtf8) {
  const struct {
    const char* what;
    std::string in;
    std::string want;
  } kCases[] = {
      {"ASCII", "plain http://x/?a=1", "plain http://x/?a=1"},
      {"valid UTF-8 untouched", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
      {"a cp1252 letter", "M\xFCller", "M\xC3\xBC" "ller"},
      {"the euro sign", "\x80", "\xE2\x82\xAC"},
      {"a lone continuation byte", "a\xA9z", "a\xC2\xA9z"},
      {"a sequence cut short", "\xE6\x97", "\xC3\xA6\xE2\x80\x94"},
      {"cut short at the end after valid text", "\xC3\xA9\xC3", "\xC3\xA9\xC3\x83"},
      {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"a surrogate in UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"past U+10FFFF", "\xF4\x90\x80\x80",
       "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
      {"the five unassigned bytes", "\x81\x8D\x8F\x90\x9D",
       "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(AnsiCodePage::Default().ToUtf8(c.in), c.want) << c.what;
  }
}

// An empty `want` means that Load must refuse the number. The entry for 1258 covers a combining
// mark, which a converter may hold back until it is flushed.
TEST(AnsiCodePage, LoadsTheWindowsSingleByteCodePages) {
  const struct {
    int number;
    std::string in;
    std::optional<std::string> want;
  } kCases[] = {
      {1251, "\xCF\xF0\xE8\xE2\xE5\xF2",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},  // Привет
      {1250, "\x8A", "\xC5\xA0"},                            // Š
      {1253, "\xE1", "\xCE\xB1"},                            // α
      {1253, "\xAA", "\xEF\xBF\xBD"},                        // none there
      {874, "\xA1", "\xE0\xB8\x81"},                         // ก
      {1258, "\xD2", "\xCC\x89"},                            // a combining mark
      {1251, "\xD0\x9F", "\xD0\x9F"},                        // UTF-8 stays
      {437, "", std::nullopt},                               // not a Windows ANSI page
      {65001, "", std::nullopt},
  };
  for (const auto& c : kCases) {
    const std::optional<AnsiCodePage> code_page = AnsiCodePage::Load(c.number);
    // Stops the test on a mismatch, so that `*c.want` is read below only when it holds a value.
    ASSERT_EQ(code_page.has_value(), c.want.has_value()) << c.number;
    if (code_page) {
      EXPECT_EQ(code_page->ToUtf8(c.in), *c.want) << c.number;
      EXPECT_EQ(code_page->number(), c.number);
    }
  }
}

}  // namespace
}  // namespace favorites
