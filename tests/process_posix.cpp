/*
 * Starts programs and plain functions in forked children and gathers what they write and how they
 * end. RunProcess and RunningProcess hand the child pipes, close their own write ends, read to the
 * end of the streams and then reap the child. RunProcess does it all in one call, while
 * RunningProcess keeps the process number and two descriptors between calls, with -1 for what is
 * gone. RunChild has no pipes and carries the function's result in the exit status.
 */
#include "process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace pindrel_testing {
namespace {

// The monotonic clock does not jump when the system's time is set, so differences between two
// calls hold.
double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// In the child: puts standard output where `options` says. False on failure.
bool RedirectStdout(const ProcessOptions& options, int pipe_write) {
  int fd = -1;
  switch (options.out) {
    case Stdout::kInherit: return true;
    case Stdout::kClosed: close(STDOUT_FILENO); return true;
    case Stdout::kCapture:
    case Stdout::kReaderGone: fd = pipe_write; break;
    case Stdout::kDevFull: fd = open("/dev/full", O_WRONLY); break;
    case Stdout::kFile:
      fd = open(options.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case Stdout::kAppendToFile:
      // Without O_CREAT the file has to exist already; if it does not, the child ends with 126 and
      // the program is not run.
      fd = open(options.file.c_str(), O_WRONLY | O_APPEND);
      break;
  }
  // The copy dup2 makes lacks the close-on-exec flag, so the program keeps its standard output
  // while the pipe's original descriptors vanish at exec.
  return fd >= 0 && dup2(fd, STDOUT_FILENO) >= 0;
}

// In a forked child: `argv` run with `options.env` added to the
// environment; never returns.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const ProcessOptions& options) {
  // putenv stores the pointer itself, so the strings have to stay in place until exec. This is the
  // child's own memory; the parent's environment does not change.
  for (const std::string& e : options.env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const ProcessOptions& options) {
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return ProcessResult{};
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return ProcessResult{};
  }
  // Closed before the fork, so that neither process holds a read end and the child's first write
  // already meets a broken pipe.
  if (options.out == Stdout::kReaderGone) close(out_pipe[0]);
  const double start = Now();
  const pid_t pid = fork();
  if (pid < 0) {  // nothing was started: nothing to wait for
    if (options.out != Stdout::kReaderGone) close(out_pipe[0]);
    for (const int fd : {out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    return ProcessResult{};
  }
  if (pid == 0) {
    // An ignored signal stays ignored across exec. Resetting it gives the program the usual
    // behaviour on a broken pipe, whatever the test program has set.
    signal(SIGPIPE, SIG_DFL);
    if (!RedirectStdout(options, out_pipe[1])) _exit(126);
    if (options.capture_err) dup2(err_pipe[1], STDERR_FILENO);
    if (options.file_size_limit != 0) {
      const rlimit limit = {options.file_size_limit, options.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    ExecChild(argv, options);
  }
  // As long as the parent held a write end, the reads below would not come to an end.
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProcessResult r;
  std::vector<pollfd> fds;
  if (options.capture_err) fds.push_back({err_pipe[0], POLLIN, 0});
  else close(err_pipe[0]);
  if (options.out == Stdout::kCapture) fds.push_back({out_pipe[0], POLLIN, 0});
  else if (options.out != Stdout::kReaderGone) close(out_pipe[0]);
  // Both pipes are served in one loop: if one were read to its end first, the child could block on
  // the other once that was full.
  while (!fds.empty()) {
    // An interrupted poll is simply repeated.
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      char buf[65536];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      // End of stream or an error. Erasing shifts the list, so the loop is left and poll starts
      // afresh with what remains.
      if (n <= 0) {
        close(fds[i].fd);
        fds.erase(fds.begin() + static_cast<long>(i));
        break;
      }
      (fds[i].fd == err_pipe[0] ? r.err : r.out).append(buf, static_cast<size_t>(n));
    }
  }
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, where getrusage would mix in the children reaped
  // earlier.
  wait4(pid, &status, 0, &usage);
  r.seconds = Now() - start;
  r.max_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

// Any failure returns with pid_ still -1, which is how started() comes to say false.
RunningProcess::RunningProcess(const std::vector<std::string>& argv,
                               const ProcessOptions& options) {
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    ExecChild(argv, options);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (pid < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return;
  }
  pid_ = pid;
  out_ = out_pipe[0];
  err_ = err_pipe[0];
}

RunningProcess::~RunningProcess() {
  if (pid_ > 0) {
    kill(static_cast<pid_t>(pid_), SIGKILL);
    waitpid(static_cast<pid_t>(pid_), nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

// True means only that the stream has not ended: it is also the answer when the time ran out with
// nothing read. Callers tell the two apart by the size of out_text_.
bool RunningProcess::ReadSome(int wait_ms) {
  if (out_ < 0) return false;
  pollfd fd = {out_, POLLIN, 0};
  if (poll(&fd, 1, wait_ms) <= 0) return true;
  char buf[65536];
  const ssize_t n = read(out_, buf, sizeof buf);
  if (n <= 0) {
    close(out_);
    out_ = -1;
    return false;
  }
  out_text_.append(buf, static_cast<size_t>(n));
  return true;
}

const std::string& RunningProcess::ReadLines(size_t lines, int limit_ms) {
  const double until = Now() + limit_ms / 1000.0;
  while (static_cast<size_t>(std::count(out_text_.begin(), out_text_.end(), '\n')) < lines &&
         Now() < until) {
    // The cast drops fractions, so 1 is added: with 0.4 ms left, poll waits 1 ms instead of
    // returning at once and spinning.
    if (!ReadSome(static_cast<int>((until - Now()) * 1000) + 1)) break;
  }
  return out_text_;
}

// Stops at the first round that adds nothing, since ReadSome(0) returns true for an empty pipe
// too.
const std::string& RunningProcess::ReadAvailable() {
  while (out_ >= 0) {
    const size_t had = out_text_.size();
    if (!ReadSome(0) || out_text_.size() == had) break;
  }
  return out_text_;
}

void RunningProcess::Signal(int signal_number) {
  if (pid_ > 0) kill(static_cast<pid_t>(pid_), signal_number);
}

ProcessResult RunningProcess::Wait() {
  ProcessResult r;
  while (ReadSome(-1)) {
  }
  if (err_ >= 0) {
    char buf[65536];
    for (ssize_t n; (n = read(err_, buf, sizeof buf)) > 0;) r.err.append(buf, static_cast<size_t>(n));
    close(err_);
    err_ = -1;
  }
  r.out = out_text_;
  if (pid_ <= 0) return r;
  int status = 0;
  waitpid(static_cast<pid_t>(pid_), &status, 0);
  // The child is reaped, so the destructor must not signal or wait for that number. A second call
  // still returns the text, but with exit_code -1.
  pid_ = -1;
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

int RunChild(const std::function<int()>& body, const ChildOptions& options) {
  const pid_t pid = fork();
  if (pid < 0) return kCouldNotDropPrivileges;
  if (pid == 0) {
    if (options.unprivileged && geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      // The order matters: groups and group id go first, because changing them needs the rights
      // that setuid gives up. The last call has to fail, which proves that root cannot be
      // regained.
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
          setuid(kNobody) != 0 || setuid(0) == 0) {
        _exit(255);
      }
    }
    if (options.file_size_limit != 0) {
      // With the signal ignored, a write past the limit fails with EFBIG instead of ending the
      // child.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {options.file_size_limit, options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(255);
    }
    // Stays in force if body throws. Setup failures use 255, which is why a body is left with 0 to
    // 253.
    int code = kBodyThrew;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return kCouldNotDropPrivileges;
  if (WIFSIGNALED(status)) return kBodyCrashed;
  return WEXITSTATUS(status) == 255 ? kCouldNotDropPrivileges : WEXITSTATUS(status);
}

}  // namespace pindrel_testing
