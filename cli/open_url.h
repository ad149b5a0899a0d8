// `pindrel-cli open FILE`: a shortcut's web link opened in the default
// browser, and nothing else started.
#ifndef PINDREL_CLI_OPEN_URL_H_
#define PINDREL_CLI_OPEN_URL_H_

#include <string>
#include <string_view>

namespace open_url {

// True when `url` is a web link: its scheme (RFC 3986, in any case) is
// http, https, ftp or mailto. A file: URL, a bookmarklet (javascript:), a
// data: URL, a Windows path ("C:\...", whose "C:" reads as a scheme) and a
// UNC path ("\\server\share", no scheme) are not.
bool IsWebLink(std::string_view url);

// Opens the shortcut file at `path`: reads its URL as the walk does and, if
// it is a web link, hands it to the desktop. Tells on standard error what
// went wrong and returns the exit status: 0 opened, 1 not.
int OpenShortcut(const std::string& path);

// The system's part: hands `url` to the desktop's handler of its scheme
// (xdg-open on Linux, run without a shell; ShellExecuteW on Windows). False,
// with the reason in `*reason`, when that could not be started or failed.
bool LaunchUrl(const std::string& url, std::string* reason);

}  // namespace open_url

#endif  // PINDREL_CLI_OPEN_URL_H_
