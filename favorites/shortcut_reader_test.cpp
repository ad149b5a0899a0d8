#include "shortcut_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "testing.h"

namespace favorites {
namespace {

using namespace std::string_literals;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;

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
  const std::string kLong(1100, 'a');
  const struct {
    const char* what;
    std::string file;
    const char* want;  // nullptr: "N/A"
  } kCases[] = {
      {"plain", "[InternetShortcut]\r\nURL=about:blank\r\n", "about:blank"},
      {"LF only, no final line end", "[InternetShortcut]\nURL=u", "u"},
      {"lone CR ends a line", "[InternetShortcut]\rURL=u\rX=1", "u"},
      {"other sections first",
       "[DEFAULT]\r\nBASEURL=b\r\nURL=wrong\r\n[InternetShortcut]\r\nURL=u\r\n",
       "u"},
      {"key only in another section", "[Other]\r\nURL=u\r\n", nullptr},
      {"section without the key", "[InternetShortcut]\r\nIconIndex=0\r\n",
       nullptr},
      {"empty file", "", nullptr},
      {"no section at all", "URL=u\r\n", nullptr},
      {"empty value is not N/A", "[InternetShortcut]\r\nURL=\r\n", ""},
      {"blanks trimmed everywhere",
       " \t[ internetshortcut ] trailing\r\n\v url \t= \f u v \x1a\r\n", "u v"},
      {"names ignore ASCII case", "[INTERNETSHORTCUT]\nUrl=u\n", "u"},
      {"further = belong to the value", "[InternetShortcut]\nURL=a=b&c==d\n",
       "a=b&c==d"},
      {"% kept", "[InternetShortcut]\nURL=x%20y%s\n", "x%20y%s"},
      {"first URL wins", "[InternetShortcut]\nURL=1\nURL=2\n", "1"},
      {"only the first such section",
       "[InternetShortcut]\nX=1\n[InternetShortcut]\nURL=2\n", nullptr},
      {"header text after ] ignored, last ] counts",
       "[InternetShortcut]]x]\nURL=u\n", nullptr},
      {"[ without ] is no header",
       "[InternetShortcut]\n[broken\nURL=u\n", "u"},
      {"line without = skipped", "[InternetShortcut]\nURL\nURL=u\n", "u"},
      {"NUL ends the line's text", "[InternetShortcut]\nURL=ab\0cd\n"s, "ab"},
      {"NUL before the key", "[InternetShortcut]\n\0URL=u\n"s, nullptr},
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
      {"long value cut to 1023", "[InternetShortcut]\nURL=" + kLong + "\n",
       nullptr /* checked below */},
  };
  for (const auto& c : kCases) {
    const std::optional<std::string> got = FindShortcutURL(c.file);
    if (std::string(c.what) == "long value cut to 1023") {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, kLong.substr(0, 1023));
      continue;
    }
    if (c.want == nullptr) {
      EXPECT_FALSE(got.has_value()) << c.what << ": got " << got.value_or("");
    } else {
      ASSERT_TRUE(got.has_value()) << c.what;
      EXPECT_EQ(*got, c.want) << c.what;
    }
  }
}

TEST(FindShortcutURL, CutNeverSplitsAWellFormedUtf8Character) {
  const std::string kEuro = "\xE2\x82\xAC";  // 3 bytes
  const struct {
    size_t ascii_before;  // ASCII bytes before the euro sign
    size_t want_size;
  } kCases[] = {
      {1020, 1023},  // the euro sign ends at byte 1023: kept whole
      {1021, 1021},  // would be cut after 2 of its 3 bytes: dropped
      {1022, 1022},  // after 1 of 3: dropped
      {1023, 1023},  // starts after the cut
  };
  for (const auto& c : kCases) {
    const std::string value = std::string(c.ascii_before, 'a') + kEuro + "tail";
    const auto got = FindShortcutURL("[InternetShortcut]\nURL=" + value);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, value.substr(0, c.want_size)) << c.ascii_before;
  }
  // Bytes that only look like the start of a character are cut at 1023.
  const std::string broken = std::string(1022, 'a') + "\xE2\x41\x41";
  EXPECT_EQ(FindShortcutURL("[InternetShortcut]\nURL=" + broken)->size(), 1023u);
  // Quotes come off before the cut: a value of 1023 bytes in quotes is whole.
  const std::string exact(1023, 'q');
  EXPECT_EQ(*FindShortcutURL("[InternetShortcut]\nURL=\"" + exact + "\""), exact);
}

TEST(ReadShortcutURL, ReadsFilesAndGivesNAForWhatCannotBeRead) {
  TempDir dir;
  WriteFile(dir / "ok.url", "[InternetShortcut]\r\nURL=https://ok.example/\r\n");
  WriteFile(dir / "empty.url", "");
  pindrel_testing::MakeDirs(dir / "folder.url");
  ASSERT_EQ(mkfifo((dir / "fifo.url").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/nowhere", (dir / "broken.url").c_str()), 0);
  EXPECT_EQ(ReadShortcutURL(dir / "ok.url"), "https://ok.example/");
  for (const char* name :
       {"missing.url", "empty.url", "folder.url", "fifo.url", "broken.url"}) {
    EXPECT_EQ(ReadShortcutURL(dir / name), "N/A") << name;
  }
}

TEST(ReadShortcutURL, HugeFileIsReadOnlyInPart) {
  TempDir dir;
  const std::string path = dir / "huge.url";
  WriteFile(path, "[InternetShortcut]\r\nURL=early\r\n");
  ASSERT_EQ(truncate(path.c_str(), off_t{1} << 30), 0);  // sparse 1 GB
  EXPECT_EQ(ReadShortcutURL(path), "early");
  // A key past the part that is read is not found.
  const std::string late = dir / "late.url";
  WriteFile(late, "[InternetShortcut]\r\n");
  ASSERT_EQ(truncate(late.c_str(), static_cast<off_t>(kMaxShortcutRead) + 10), 0);
  {
    const int fd = open(late.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "\nURL=late\n", 10), 10);
    close(fd);
  }
  EXPECT_EQ(ReadShortcutURL(late), "N/A");
}

TEST(ReadShortcutURL, LeavesNoFileOpen) {
  TempDir dir;
  WriteFile(dir / "a.url", "[InternetShortcut]\nURL=u\n");
  const int before = pindrel_testing::OpenFdCount();
  for (int i = 0; i < 50; ++i) ReadShortcutURL(dir / "a.url");
  ReadShortcutURL(dir.path());
  EXPECT_EQ(pindrel_testing::OpenFdCount(), before);
}

}  // namespace
}  // namespace favorites
