/*
 * Reads the file's bytes in one pass, line by line, noting where the first value of each wanted
 * key stands, and decides only after the loop whether they make a link. The notes are views into
 * the caller's bytes; unescaping, which copies, waits until then, so the returned link does not
 * depend on those bytes.
 */
#include "desktop_entry.h"

#include "shortcut_reader.h"

namespace favorites {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string Unescape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is kept; this test also keeps the
    // read of the next character inside the value.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out.push_back(value[i]);
      continue;
    }
    switch (value[++i]) {
      case 's': out.push_back(' '); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case '\\': out.push_back('\\'); break;
      default:  // not an escape of the format: kept as it stands
        out.push_back('\\');
        out.push_back(value[i]);
    }
  }
  return out;
}

}  // namespace

std::optional<DesktopLink> FindDesktopLink(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::optional<std::string_view> type, url, name;
  bool in_entry = false;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = TrimBlanks(bytes.substr(0, end));
    // For a last line without a line feed, npos + 1 would wrap to 0, remove nothing and loop
    // forever.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Only the first group is the entry; whatever follows it is not.
      if (in_entry || line != "[Desktop Entry]") break;
      in_entry = true;
      continue;
    }
    if (!in_entry) return std::nullopt;  // a key before any group
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = TrimBlanks(line.substr(0, eq));
    // Blanks are cut before escapes are resolved, so a final blank written as \s survives.
    const std::string_view value = TrimBlanks(line.substr(eq + 1));
    std::optional<std::string_view>* slot = key == "Type"  ? &type
                                            : key == "URL" ? &url
                                            : key == "Name" ? &name
                                                            : nullptr;
    // An empty value fills its slot too, so "URL=" gives an empty URL, not "N/A", and a later URL
    // line is ignored.
    if (slot != nullptr && !*slot) *slot = value;
  }
  if (!type || Unescape(*type) != "Link") return std::nullopt;
  DesktopLink link;
  link.url = url ? Unescape(*url) : std::string(kNoURL);
  if (name) link.name = Unescape(*name);
  return link;
}

}  // namespace favorites
