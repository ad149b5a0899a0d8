// Pindrel's start-up: the command line, the application, its one window, the
// event loop.

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FormMainUnit.h"
#include "application.h"
#include "command_line.h"
#include "texts.h"
#include "ui_text.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

// Help and version go to standard output; a failure to write them whole is
// an error, a reader that has gone is not.
int Print(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Nothing taken, and no error: errno says nothing about that.
      const int error = n == 0 ? EIO : errno;
      if (error == EPIPE) return 0;
      std::fprintf(stderr, "pindrel: cannot write to standard output: %s\n",
                   std::strerror(error));
      return 1;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

int UsageError(const std::string& error) {
  std::fprintf(stderr,
               "pindrel: %s\nTry 'pindrel --help' for more information.\n",
               error.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A Generate into a pipe whose reader has gone, or past the file size
  // limit, must fail with an error box, not end the program.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);

  // Help and version need no window system, so they come before Qt, which
  // would stop the program without one.
  const CommandLine early = ParseCommandLine(Arguments(argc, argv), true);
  if (early.action == CommandLine::Action::kHelp) return Print(HelpText());
  if (early.action == CommandLine::Action::kVersion) return Print(VersionText());
  if (!HasWindowSystem(Arguments(argc, argv))) {
    std::fputs(NoWindowSystemText().data(), stderr);
    return 1;
  }

  // Qt takes its own options (-platform and the like) out of argv.
  QApplication app(argc, argv);
  const CommandLine line = ParseCommandLine(Arguments(argc, argv), false);
  if (line.action == CommandLine::Action::kUsageError) return UsageError(line.error);
  QApplication::setApplicationName(Text(form::kApplicationTitle));
  QApplication::setDesktopFileName("pindrel");
  QApplication::setWindowIcon(ApplicationIcon());

  TFormMain::Parts parts;
  parts.fav_dir = line.folder;
  FormMain = new TFormMain(std::move(parts));
  CentreOnScreen(FormMain);
  FormMain->show();
  QApplication::exec();
  delete FormMain;
  FormMain = nullptr;
  return 0;
}
