// Running programs and forked bodies in child processes, for the tests, the
// benchmark and the stress program alike. On Windows (process_win32.cpp)
// there is RunProcess alone, without kDevFull and file size limits.
#ifndef PINDREL_TESTS_PROCESS_H_
#define PINDREL_TESTS_PROCESS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pindrel_testing {

// Where a child's standard output goes.
enum class Stdout {
  kCapture,       // a pipe, read into ProcessResult::out
  kInherit,       // ours
  kClosed,        // no standard output at all
  kDevFull,       // /dev/full: every write fails with ENOSPC
  kReaderGone,    // a pipe whose reader has already closed it
  kFile,          // ProcessOptions::file, created or emptied
  kAppendToFile,  // ProcessOptions::file, appended to
};

struct ProcessOptions {
  Stdout out = Stdout::kCapture;
  std::string file;             // for kFile and kAppendToFile
  bool capture_err = true;      // false: standard error is ours
  std::uint64_t file_size_limit = 0;  // RLIMIT_FSIZE for the child; 0: none
  std::vector<std::string> env;  // NAME=value set in the child
};

struct ProcessResult {
  int exit_code = -1;  // -1 when ended by a signal (or, on Windows, not run)
  int signal = 0;
  std::string out;
  std::string err;
  double seconds = 0;     // from start to end
  long max_rss_kib = 0;   // the child's peak memory
};

// Runs `argv` (argv[0] a path, or a name looked up in PATH) and waits for it.
// A program that cannot be started ends with exit code 127.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const ProcessOptions& options = {});

// POSIX builds only: a program started and left running, its standard
// output a pipe read as the test asks, its standard error captured whole.
// The destructor kills (SIGKILL) and reaps a child that still runs.
class RunningProcess {
 public:
  // Starts `argv` as RunProcess does (options.out and file size limits
  // aside); started() tells whether it could.
  RunningProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
  ~RunningProcess();
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Reads standard output until what was read holds `lines` LFs, or it
  // ends, or `limit_ms` passes (a bound against a test that hangs, not a
  // measure); returns everything read so far.
  const std::string& ReadLines(size_t lines, int limit_ms);
  // What standard output holds now, read without waiting.
  const std::string& ReadAvailable();
  void Signal(int signal_number);
  // Reads both streams to their end and waits for the child; `out` holds
  // everything read since the start.
  ProcessResult Wait();

 private:
  bool ReadSome(int wait_ms);  // false once standard output has ended

  long pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string out_text_;
};

// POSIX builds only: runs `body` in a forked child and returns what it
// returned (0 to 253), or one of the codes below. Checks made in the child
// are lost unless `body` folds them into what it returns.
inline constexpr int kCouldNotDropPrivileges = -1;
inline constexpr int kBodyCrashed = -2;  // ended by a signal
inline constexpr int kBodyThrew = 254;
struct ChildOptions {
  bool unprivileged = false;   // as the user nobody, when we are root
  std::uint64_t file_size_limit = 0;  // RLIMIT_FSIZE, with SIGXFSZ ignored
};
int RunChild(const std::function<int()>& body, const ChildOptions& options);

// RunChild as an unprivileged user.
inline int RunUnprivileged(const std::function<int()>& body) {
  return RunChild(body, ChildOptions{true, 0});
}

}  // namespace pindrel_testing

#endif  // PINDREL_TESTS_PROCESS_H_
