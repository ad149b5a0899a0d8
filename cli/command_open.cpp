// pindrel-cli open: a shortcut's web link handed to the desktop, and
// nothing else started.

#include <optional>

#include "command.h"
#include "open_url.h"
#include "shortcut_reader.h"
#include "url.h"
#include "web_url.h"

namespace cli {
namespace {

// True when `url` is a web link (the one allow-list, IsWebLink in url.h)
// whose scheme stands at its very start, as RFC 3986 writes it: what goes
// to the launcher must not be read otherwise than the browser reads it. A
// file: URL, a bookmarklet (javascript:), a data: URL, a Windows path
// ("C:\...", whose "C:" reads as a scheme) and a UNC path
// ("\\server\share", no scheme) are not.
bool IsOpenable(std::string_view url) {
  return favorites::SchemeLength(url) != std::string_view::npos && favorites::IsWebLink(url);
}

}  // namespace

int RunOpen(const Invocation& call) {
  const std::string& path = call.inputs[0];
  std::string problem;
  const std::optional<favorites::SmallFile> file = favorites::ReadSmallFile(path, &problem);
  if (!file) {
    PrintToStderr("pindrel-cli: cannot read " + Quoted(path) + ": " +
                  (problem.empty() ? std::string("no shortcut file there") : problem) + "\n");
    return 1;
  }
  const std::optional<std::string> url = favorites::FindShortcutURL(file->bytes, file->whole);
  if (!url || url->empty()) {
    PrintToStderr("pindrel-cli: no URL in " + Quoted(path) + "\n");
    return 1;
  }
  // The URL in bytes of the code page is read as the pages read it, then
  // made the URL a browser makes of it, which is what the desktop gets.
  std::optional<favorites::AnsiCodePage> chosen;
  if (call.options.codepage != 0) chosen = favorites::AnsiCodePage::Load(call.options.codepage);
  const std::string text = (chosen ? *chosen : favorites::AnsiCodePage::Default()).ToUtf8(*url);
  // Anything but a web link may run a program (file:, a path) or script
  // (javascript:, data:): the very thing a shortcut from elsewhere must not
  // do on a double-click.
  if (!IsOpenable(text)) {
    PrintToStderr("pindrel-cli: not opening " + Quoted(text) + ": only web links are opened\n");
    return 1;
  }
  const std::optional<favorites::WebUrl> web = favorites::MakeWebUrl(text, &problem);
  if (!web) {
    PrintToStderr("pindrel-cli: not opening " + Quoted(text) + ": " + problem + "\n");
    return 1;
  }
  std::string reason;
  if (!open_url::LaunchUrl(web->url, &reason)) {
    PrintToStderr("pindrel-cli: cannot open " + Quoted(text) + ": " + reason + "\n");
    return 1;
  }
  return 0;
}

}  // namespace cli
