// What the end-to-end tests of pindrel-cli share: running it, and the
// sample tree with its listing and page. For test programs that define
// PINDREL_CLI and PINDREL_EXAMPLES.
#ifndef PINDREL_TESTS_CLI_TESTING_H_
#define PINDREL_TESTS_CLI_TESTING_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testing.h"

namespace pindrel_testing {

// What else the child gets: the file that kAppendToFile appends to, a limit
// on the size of files it writes (0: none), and the program to run.
struct Child {
  std::string append_to;
  std::uint64_t file_size_limit = 0;
  std::string program = PINDREL_CLI;
};

inline ProcessResult RunCli(const std::vector<std::string>& args,
                            Stdout mode = Stdout::kCapture,
                            const Child& child = {}) {
  std::vector<std::string> argv = {child.program};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOptions options;
  options.out = mode;
  options.file = child.append_to;
  options.file_size_limit = child.file_size_limit;
  return RunProcess(argv, options);
}

inline std::string Example() { return FromBuildMachine(PINDREL_EXAMPLES); }

// Writes an Internet Shortcut to `url` at `path`.
inline void WriteShortcut(const std::string& path, std::string_view url) {
  WriteFile(path, "[InternetShortcut]\r\nURL=" + std::string(url) + "\r\n");
}

inline constexpr const char* kExampleListing =
    "       *Tools\n"
    "         Paint\n"
    "         =  https://www.getpaint.net/\n"
    "   *Links\n"
    "     Mail\n"
    "     =  https://mail.google.com/mail/\n"
    " Start\n"
    " =  https://www.wikipedia.org/\n";

inline constexpr const char* kExamplePage =
    "<html><head><title>My Favorites</title>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
    "</head>\r\n"
    "<p><font size=5><strong>Tools</strong></font></p>\r\n"
    "<p><a href=\"https://www.getpaint.net/\">Paint</a></p>\r\n"
    "<p><font size=5><strong>Links</strong></font></p>\r\n"
    "<p><a href=\"https://mail.google.com/mail/\">Mail</a></p>\r\n"
    "<p><font size=5><strong>Miscellaneous</strong></font></p>\r\n"
    "<p><a href=\"https://www.wikipedia.org/\">Start</a></p>\r\n"
    "</body></html>\r\n";

}  // namespace pindrel_testing

#endif  // PINDREL_TESTS_CLI_TESTING_H_
