// What `pindrel-cli open` needs from the system: handing a web link to the
// desktop. One file per system: open_url_posix.cpp, open_url_win32.cpp.
#ifndef PINDREL_CLI_OPEN_URL_H_
#define PINDREL_CLI_OPEN_URL_H_

#include <string>

namespace open_url {

// Hands `url` to the desktop's handler of its scheme (xdg-open on Linux,
// run without a shell; ShellExecuteW on Windows) and waits for xdg-open to
// end. False, with the reason in `*reason`, when that could not be started
// or failed. The caller checks that `url` is a web link first.
bool LaunchUrl(const std::string& url, std::string* reason);

}  // namespace open_url

#endif  // PINDREL_CLI_OPEN_URL_H_
