#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console.h"
#include "in_out_error.h"

namespace console {
namespace {

// What the interrupt handler writes; set only while no handler can run it.
char interrupt_text[64];
size_t interrupt_length = 0;

// Set before the handler may see them: whether an interrupt is only noted,
// and the number of the signal noted (0: none yet).
volatile sig_atomic_t catching = 0;
volatile sig_atomic_t caught = 0;

extern "C" void OnInterrupt(int signal_number) {
  if (catching != 0 && caught == 0) {
    caught = signal_number;
    return;
  }
  if (interrupt_length > 0) {
    ssize_t ignored = write(STDERR_FILENO, interrupt_text, interrupt_length);
    (void)ignored;
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

// Installs OnInterrupt for SIGINT and SIGTERM, once. A system call that
// the signal breaks into goes on (SA_RESTART) where the system allows.
void InstallHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

std::vector<std::string> Start(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::string Documentation() { return "man pindrel-cli"; }

// Any byte but NUL may stand in a file name here.
std::string ArgumentProblem(const std::string&) { return ""; }

bool IsTerminal(Stream stream) {
  return isatty(stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO) != 0;
}

bool TerminalIsDumb() {
  const char* term = getenv("TERM");
  return term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
}

bool Write(Stream stream, std::string_view text, std::string* reason) {
  const int fd = stream == Stream::kOut ? STDOUT_FILENO : STDERR_FILENO;
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (reason != nullptr) *reason = std::strerror(n == 0 ? EIO : errno);
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

long long NowMilliseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

void SetInterruptText(std::string_view text) {
  // Block the signals while the text changes under the handler.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, &old);
  interrupt_length = std::min(text.size(), sizeof interrupt_text);
  std::memcpy(interrupt_text, text.data(), interrupt_length);
  if (interrupt_length > 0) InstallHandler();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void CatchInterrupts() {
  catching = 1;
  InstallHandler();
}

bool Interrupted() { return caught != 0; }

int InterruptedExitStatus() { return 128 + (caught != 0 ? caught : SIGINT); }

std::string ShownPath(const std::string& path) { return path; }

bool IsClosedPipe(int code) {
  return code == favorites::WindowsErrorFromErrno(EPIPE);
}

void EndForClosedPipe() {
  signal(SIGPIPE, SIG_DFL);
  raise(SIGPIPE);
  _exit(141);
}

}  // namespace console
