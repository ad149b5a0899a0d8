/*
 * Checks how a URL is found in a shortcut's bytes, how UTF-7 text is decoded, and what the bound
 * on reading does to files on disk. The first three tests run tables of named cases on strings in
 * memory, where std::nullopt means no usable URL and an empty string means a value that is there
 * but empty. The last two write real files and build their sizes from kMaxShortcutRead, so they
 * follow that constant when it changes.
 */
#include "shortcut_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "testing.h"

namespace favorites {
namespace {

using namespace std::string_literals;

// Starts with a byte order mark, then writes each code unit as two bytes: U+00E9 gives E9 00 in
// little-endian order and 00 E9 in big-endian order. It works on code units, not characters, so a
// surrogate pair passes through as two units.
std::string Utf16(std::u16string_view text, bool big_endian) {
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t u : text) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  }
  return out;
}

TEST(FindShortcutURL, FollowsTheProfileReadersRules) {
  const std::string kLong(5000, 'a');
  // Rows whose text holds a NUL need the s suffix: without it the string would be built from a
  // plain pointer and end at the first NUL, and the row would test a shorter file. The unpaired
  // surrogate is added as raw bytes, 00 D8 for U+D800, because a u"" literal cannot spell one.
  const struct {
    const char* what;
    std::string file;
    std::optional<std::string> want;  // nullopt: "N/A"
  } kCases[] = {
      {"plain", "[InternetShortcut]\r\nURL=about:blank\r\n", "about:blank"},
      {"LF only, no final line end", "[InternetShortcut]\nURL=u", "u"},
      {"lone CR ends a line", "[InternetShortcut]\rURL=u\rX=1", "u"},
      {"other sections first",
       "[DEFAULT]\r\nBASEURL=b\r\nURL=wrong\r\n[InternetShortcut]\r\nURL=u\r\n",
       "u"},
      {"key only in another section", "[Other]\r\nURL=u\r\n", std::nullopt},
      {"section without the key", "[InternetShortcut]\r\nIconIndex=0\r\n",
       std::nullopt},
      {"empty file", "", std::nullopt},
      {"no section at all", "URL=u\r\n", std::nullopt},
      {"empty value is not N/A", "[InternetShortcut]\r\nURL=\r\n", ""},
      {"blanks trimmed everywhere",
       " \t[ internetshortcut ] trailing\r\n\v url \t= \f u v \x1a\r\n", "u v"},
      {"names ignore ASCII case", "[INTERNETSHORTCUT]\nUrl=u\n", "u"},
      {"further = belong to the value", "[InternetShortcut]\nURL=a=b&c==d\n",
       "a=b&c==d"},
      {"% kept", "[InternetShortcut]\nURL=x%20y%s\n", "x%20y%s"},
      {"first URL wins", "[InternetShortcut]\nURL=1\nURL=2\n", "1"},
      {"only the first such section",
       "[InternetShortcut]\nX=1\n[InternetShortcut]\nURL=2\n", std::nullopt},
      {"header text after ] ignored, last ] counts",
       "[InternetShortcut]]x]\nURL=u\n", std::nullopt},
      {"[ without ] is no header",
       "[InternetShortcut]\n[broken\nURL=u\n", "u"},
      {"a key without = has no value, and wins",
       "[InternetShortcut]\nURL\nURL=http://second/\n", std::nullopt},
      {"another key without = is passed over",
       "[InternetShortcut]\nIconFile\nURL=u\n", "u"},
      {"NUL ends the line's text", "[InternetShortcut]\nURL=ab\0cd\n"s, "ab"},
      {"NUL before the key", "[InternetShortcut]\n\0URL=u\n"s, std::nullopt},
      {"a NUL cuts its own line only",
       "[Other]\nA=\0b\n\0\n[InternetShortcut]\nX=\0\nURL=u\n"s, "u"},
      {"a NUL on a later line cuts nothing before it",
       "[InternetShortcut]\nURL=u v\n\0\n"s, "u v"},
      {"CR and LF in any mix end lines",
       "\n\r[InternetShortcut]\r\r\nX=1\n\rURL=u\r\n\nY\r"s, "u"},
      {"double quotes removed", "[InternetShortcut]\nURL=\"q u\"\n", "q u"},
      {"single quotes removed", "[InternetShortcut]\nURL='x'\n", "x"},
      {"only one pair removed", "[InternetShortcut]\nURL=\"\"x\"\"\n", "\"x\""},
      {"mismatched quotes kept", "[InternetShortcut]\nURL=\"x'\n", "\"x'"},
      {"a lone quote kept", "[InternetShortcut]\nURL=\"\n", "\""},
      {"UTF-8 mark skipped", "\xEF\xBB\xBF[InternetShortcut]\nURL=u\n", "u"},
      {"UTF-16LE decoded",
       Utf16(u"[InternetShortcut]\r\nURL=http://\u00e9x/\U0001F600\r\n", false),
       "http://\xC3\xA9x/\xF0\x9F\x98\x80"},
      {"UTF-16BE decoded", Utf16(u"[InternetShortcut]\nURL=u\n", true), "u"},
      {"unpaired surrogate becomes U+FFFD",
       Utf16(u"[InternetShortcut]\nURL=a", false) + "\x00\xD8"s + "b\x00"s,
       "a\xEF\xBF\xBD" "b"},
      {"other bytes stand as they are", "[InternetShortcut]\nURL=\xE9\xFF\n",
       "\xE9\xFF"},
      {"a long value comes whole", "[InternetShortcut]\nURL=" + kLong + "\n",
       kLong},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FindShortcutURL(c.file), c.want) << c.what;
  }
}

// Windows keeps a URL that its code page cannot hold in a second section, in
// UTF-7, and only a lossy copy in [InternetShortcut].
TEST(FindShortcutURL, PrefersAWellFormedUnicodeSection) {
  const std::string kRussian =  // http://пример.рф/ as Windows writes it
      "[InternetShortcut]\r\nURL=http://??????.?" "?/\r\n"
      "[InternetShortcut.W]\r\nURL=http://+BD8EQAQ4BDwENQRA-.+BEAERA-/\r\n";
  // In the fallback rows the plain value differs from what the .W section holds, so the result
  // shows which section was used. The run in "+A-" has one base64 digit, six bits, too few for a
  // 16-bit unit, so decoding fails and "plain" is wanted.
  const struct {
    const char* what;
    std::string file;
    std::optional<std::string> want;
  } kCases[] = {
      {"the .W value wins", kRussian,
       "http://\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84/"},
      {".W before the plain section",
       "[InternetShortcut.W]\nURL=a+-b\n[InternetShortcut]\nURL=plain\n", "a+b"},
      {".W alone", "[internetshortcut.w]\nURL=x\n", "x"},
      {"bad base64 falls back",
       "[InternetShortcut]\nURL=plain\n[InternetShortcut.W]\nURL=+A-\n", "plain"},
      {"unpaired surrogate falls back",
       "[InternetShortcut]\nURL=plain\n[InternetShortcut.W]\nURL=+2D0-\n", "plain"},
      {"8-bit byte falls back",
       "[InternetShortcut]\nURL=plain\n[InternetShortcut.W]\nURL=\xE9\n", "plain"},
      {"empty .W value falls back",
       "[InternetShortcut]\nURL=plain\n[InternetShortcut.W]\nURL=\n", "plain"},
      {".W without URL falls back",
       "[InternetShortcut]\nURL=plain\n[InternetShortcut.W]\nX=1\n", "plain"},
      {"only the first .W section counts",
       "[InternetShortcut]\nURL=plain\n[InternetShortcut.W]\nX=1\n"
       "[InternetShortcut.W]\nURL=second\n", "plain"},
      {"a bad .W with no plain value gives N/A",
       "[InternetShortcut.W]\nURL=+\n", std::nullopt},
      {"quotes come off before decoding",
       "[InternetShortcut.W]\nURL=\"+AOk-\"\n", "\xC3\xA9"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FindShortcutURL(c.file), c.want) << c.what;
  }
}

// A run must fill whole 16-bit units, with only zero bits left over. The three digits AOk carry 18
// bits: 00E9 and two zero bits, so they decode to U+00E9. AOl differs in its last bit alone, which
// leaves 01 over, and is refused. In the same way 2D0 gives D83D, a high surrogate that needs a
// low one after it.
TEST(DecodeUtf7, DecodesWellFormedTextAndRefusesTheRest) {
  const struct {
    const char* what;
    const char* in;
    std::optional<std::string> want;
  } kCases[] = {
      {"ASCII", "http://a.example/?q=1&b=~x", "http://a.example/?q=1&b=~x"},
      {"Cyrillic", "+BB8EQAQ4BDIENQRC-", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"CJK", "+ZeVnLIqe-", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {"astral character as a surrogate pair", "+2D3eAA-", "\xF0\x9F\x98\x80"},
      {"+- is a plus", "a+-b", "a+b"},
      {"a run ended by a non-base64 character", "+AOk.x", "\xC3\xA9.x"},
      {"a run that runs to the end", "x+AOk", "x\xC3\xA9"},
      {"bits left over that are not zero", "+AOl-", std::nullopt},
      {"six bits left over", "+AOkA-", std::nullopt},
      {"a plus with no run", "+.", std::nullopt},
      {"a plus at the end", "x+", std::nullopt},
      {"unpaired high surrogate", "+2D0-", std::nullopt},
      {"unpaired low surrogate", "+3gA-", std::nullopt},
      {"a NUL character", "+AAA-", std::nullopt},
      {"8-bit byte", "caf\xC3\xA9", std::nullopt},
      {"empty", "", ""},
  };
  // The input is a C string and ends at its first NUL, so the NUL row has to spell that character
  // in base64, as AAA.
  for (const auto& c : kCases) EXPECT_EQ(DecodeUtf7(c.in), c.want) << c.what;
}

// On disk, through each system's own reading: a huge file is read only in
// part, and a key past that part is not found.
TEST(ReadShortcutURL, HugeFileIsReadOnlyInPartAndNeverGivesACutValue) {
  pindrel_testing::TempDir dir;
  const std::string path = dir / "huge.url";
  pindrel_testing::WriteFile(path, "[InternetShortcut]\r\nURL=early\r\n");
  // The URL line stands complete at the front, so its value counts although the file goes on far
  // beyond the bound.
  pindrel_testing::SetFileSize(path, std::uint64_t{1} << 30);  // 1 GB, sparse
  EXPECT_EQ(ReadShortcutURL(path), "early");
  EXPECT_TRUE(pindrel_testing::NothingHolds(path));
  std::string late = "[InternetShortcut]\r\n";
  // The NULs push the key beyond the bound. The line feed added after them matters: a NUL cuts the
  // rest of its own line, so without it the key would be missed even by a reader that took in the
  // whole file.
  late.resize(kMaxShortcutRead + 10, '\0');
  pindrel_testing::WriteFile(dir / "late.url", late + "\nURL=late\n");
  EXPECT_EQ(ReadShortcutURL(dir / "late.url"), "N/A");
}

// A value that the read bound cuts is no URL; one that ends exactly at the
// bound, with the file, is whole.
TEST(ReadShortcutURL, AValueTheReadBoundCutsIsNoURL) {
  pindrel_testing::TempDir dir;
  // These 23 bytes count towards the bound. The first kMaxShortcutRead bytes of both files have
  // the same shape, this head and a run of one letter with no line end, so only whether the file
  // goes on can tell a cut value from a whole one.
  const std::string head = "[InternetShortcut]\nURL=";
  const std::string cut = dir / "cut.url";
  pindrel_testing::WriteFile(cut, head + std::string(kMaxShortcutRead, 'c'));
  EXPECT_EQ(ReadShortcutURL(cut), "N/A");
  const std::string exact = dir / "exact.url";
  // Head and value together fill the bound to the last byte, so a reader that took every full read
  // for a cut one would fail here.
  const std::string value(kMaxShortcutRead - head.size(), 'e');
  pindrel_testing::WriteFile(exact, head + value);
  EXPECT_EQ(ReadShortcutURL(exact), value);
}

}  // namespace
}  // namespace favorites
