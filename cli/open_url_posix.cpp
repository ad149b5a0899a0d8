// Opening a URL on a Linux desktop: xdg-open, started without a shell, with
// the URL as its one argument.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "open_url.h"

extern char** environ;

namespace open_url {

bool LaunchUrl(const std::string& url, std::string* reason) {
  char program[] = "xdg-open";
  std::string argument = url;
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
  if (error != 0) {
    *reason = std::string("xdg-open: ") + std::strerror(error);
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *reason = std::string("xdg-open: ") + std::strerror(errno);
      return false;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  // posix_spawnp reports a program it cannot run as a child that ends 127.
  *reason = WIFEXITED(status) && WEXITSTATUS(status) == 127
                ? std::string("xdg-open: cannot run it")
                : "xdg-open ended with status " +
                      std::to_string(WIFEXITED(status) ? WEXITSTATUS(status)
                                                       : 128 + WTERMSIG(status));
  return false;
}

}  // namespace open_url
