/*
 * Runs a table of small files through the parser and compares what comes back with each row. A row
 * that should be a link is checked for its URL and name as well, any other row only for giving no
 * link.
 */
#include "desktop_entry.h"

#include <gtest/gtest.h>

namespace favorites {
namespace {

TEST(FindDesktopLink, OnlyLinkEntriesAreLinks) {
  const struct {
    const char* what;
    // Converted to a string_view as a C string, so a row's bytes end at the first NUL.
    const char* bytes;
    bool link;
    const char* url;
    const char* name;
  } kCases[] = {
      {"a link", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://s/\n", true,
       "https://s/", "Site"},
      {"CR LF, blanks around =, comments, a BOM",
       "\xEF\xBB\xBF# made by hand\r\n[Desktop Entry]\r\nName = Site \r\n"
       "Type= Link\r\nURL =https://s/?a=b\r\n",
       true, "https://s/?a=b", "Site"},
      {"escapes", "[Desktop Entry]\nType=Link\nName=A\\sB\\\\C\\qD\nURL=https://s/\\s\n", true,
       "https://s/ ", "A B\\C\\qD"},
      {"localized names are other keys; the first of a key counts",
       "[Desktop Entry]\nName[de]=Seite\nType=Link\nURL=https://1/\nURL=https://2/\n",
       true, "https://1/", ""},
      {"no URL key", "[Desktop Entry]\nType=Link\n", true, "N/A", ""},
      {"an empty URL", "[Desktop Entry]\nType=Link\nURL=\n", true, "", ""},
      {"keys of a later group do not count",
       "[Desktop Entry]\nType=Link\n[Desktop Action x]\nURL=https://x/\nName=X\n", true,
       "N/A", ""},
      {"an application", "[Desktop Entry]\nType=Application\nExec=sh -c x\nURL=https://s/\n",
       false, "", ""},
      {"a directory", "[Desktop Entry]\nType=Directory\n", false, "", ""},
      {"keys are matched with their case", "[Desktop Entry]\ntype=Link\nURL=https://s/\n",
       false, "", ""},
      {"another group first", "[Other]\nType=Link\n[Desktop Entry]\nType=Link\n", false, "",
       ""},
      {"a key before any group", "Type=Link\n[Desktop Entry]\nType=Link\n", false, "", ""},
      {"an Internet Shortcut", "[InternetShortcut]\nURL=https://s/\n", false, "", ""},
      {"nothing", "", false, "", ""},
  };
  for (const auto& c : kCases) {
    const std::optional<DesktopLink> link = FindDesktopLink(c.bytes);
    // A mismatch here ends the whole test, leaving later rows unrun, since the link could not be
    // read below; a wrong URL or name lets the loop go on.
    ASSERT_EQ(link.has_value(), c.link) << c.what;
    if (!link) continue;
    EXPECT_EQ(link->url, c.url) << c.what;
    EXPECT_EQ(link->name, c.name) << c.what;
  }
}

}  // namespace
}  // namespace favorites
