/*
 * Turns link classes into their names and back through one table, which also serves the parsing of
 * comma lists, and reduces failure texts to one bounded line.
 */
#include "link_class.h"

namespace favorites {
namespace {

// Indexed by the enum's value in both directions, so the order must stay that of LinkClass.
constexpr std::string_view kClassNames[kLinkClassCount] = {
    "home", "moved", "ok", "gone", "no-host", "refused",
    "error", "unreachable", "timeout", "tls", "skipped"};

}  // namespace

std::string_view LinkClassName(LinkClass link_class) {
  return kClassNames[static_cast<int>(link_class)];
}

std::optional<LinkClass> ParseLinkClass(std::string_view name) {
  for (int i = 0; i < kLinkClassCount; ++i) {
    if (kClassNames[i] == name) return static_cast<LinkClass>(i);
  }
  return std::nullopt;
}

LinkClassSet DefaultDeadClasses() {
  LinkClassSet set;
  set.Add(LinkClass::kGone);
  set.Add(LinkClass::kNoHost);
  return set;
}

std::optional<LinkClassSet> ParseLinkClassList(std::string_view list) {
  LinkClassSet set;
  if (list.empty()) return std::nullopt;
  for (;;) {
    const size_t comma = list.find(',');
    // With no comma left, npos takes the whole rest. "gone," leaves an empty last name, which
    // matches no class and fails the list.
    const std::optional<LinkClass> c = ParseLinkClass(list.substr(0, comma));
    if (!c) return std::nullopt;
    set.Add(*c);
    if (comma == std::string_view::npos) return set;
    list.remove_prefix(comma + 1);
  }
}

std::string OneLineReason(std::string_view text) {
  std::string line;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == ' ') {
      // Skips leading and repeated blanks: "a\t\nb" becomes "a b".
      if (!line.empty() && line.back() != ' ') line.push_back(' ');
    } else {
      line.push_back(c);
    }
  }
  if (line.size() > kMaxReason) {
    // line[cut] is the first byte dropped; a three-byte character at 199 to 201 moves cut back to
    // 199.
    size_t cut = kMaxReason;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;
    line.resize(cut);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line == "-") line.clear();
  return line;
}

}  // namespace favorites
