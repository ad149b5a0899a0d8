// Freedesktop link files: a "*.desktop" file whose [Desktop Entry] group
// says Type=Link and holds the target in URL=.
#ifndef PINDREL_FAVORITES_DESKTOP_ENTRY_H_
#define PINDREL_FAVORITES_DESKTOP_ENTRY_H_

#include <optional>
#include <string>
#include <string_view>

namespace favorites {

struct DesktopLink {
  std::string url;   // "N/A" when the entry has no URL key, as for a shortcut
  std::string name;  // the Name= value; "" when there is none
};

// The link that the bytes of a .desktop file describe, or nullopt when they
// describe something else (an application, a folder) or nothing. The rules
// are the desktop entry format's: lines of "[Group]" and "Key=Value"
// (blanks around "=" ignored), "#" comments; the first group must be
// "[Desktop Entry]", and within it the keys Type, URL and Name count,
// matched with their case, the first of each name; a localized key such as
// Name[de] is another key. Values take the format's escapes \s, \n, \t, \r
// and \\. A UTF-8 byte-order mark is skipped.
std::optional<DesktopLink> FindDesktopLink(std::string_view bytes);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_DESKTOP_ENTRY_H_
