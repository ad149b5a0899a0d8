#include "open_url.h"

#include <optional>

#include "ascii.h"
#include "console.h"
#include "shortcut_reader.h"
#include "url.h"

namespace open_url {
namespace {

void Say(const std::string& text) { console::Write(console::Stream::kErr, text); }

}  // namespace

bool IsWebLink(std::string_view url) {
  const size_t colon = favorites::SchemeLength(url);
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = url.substr(0, colon);
  for (const std::string_view web : {"http", "https", "ftp", "mailto"}) {
    if (favorites::EqualsIgnoringAsciiCase(scheme, web)) return true;
  }
  return false;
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
