#include "open_url.h"

#include <optional>

#include "console.h"
#include "shortcut_reader.h"

namespace open_url {
namespace {

void Say(const std::string& text) { console::Write(console::Stream::kErr, text); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

}  // namespace

bool IsWebLink(std::string_view url) {
  std::string scheme;
  for (const char c : url) {
    if (c == ':') break;
    if (!IsSchemeChar(Lower(c))) return false;
    scheme.push_back(Lower(c));
  }
  if (scheme.size() == url.size()) return false;  // no ":" at all
  return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto";
}

int OpenShortcut(const std::string& path) {
  std::string problem;
  const std::optional<favorites::SmallFile> file =
      favorites::ReadSmallFile(path, &problem);
  if (!file) {
    Say("pindrel-cli: cannot read '" + path + "': " +
        (problem.empty() ? std::string("no shortcut file there") : problem) + "\n");
    return 1;
  }
  const std::optional<std::string> url = favorites::FindShortcutURL(file->bytes, file->whole);
  if (!url || url->empty()) {
    Say("pindrel-cli: no URL in '" + path + "'\n");
    return 1;
  }
  // Anything but a web link may run a program (file:, a path) or script
  // (javascript:, data:): the very thing a shortcut from elsewhere must not
  // do on a double-click.
  if (!IsWebLink(*url)) {
    Say("pindrel-cli: not opening '" + *url + "': only web links are opened\n");
    return 1;
  }
  std::string reason;
  if (!LaunchUrl(*url, &reason)) {
    Say("pindrel-cli: cannot open '" + *url + "': " + reason + "\n");
    return 1;
  }
  return 0;
}

}  // namespace open_url
