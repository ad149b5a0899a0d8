// Starts the test server as a child process: python3 with the script.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "http_server.h"

namespace pindrel_testing {

bool ClientBoundsHeaders() { return true; }

TestHttpServer::TestHttpServer(int hosts, int delay_ms, bool tls) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") +
                        "/pindrel-http-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a buffer it can write to, and pattern then
  // holds the folder's real name.
  if (mkdtemp(pattern.data()) == nullptr) {
    missing_ = "cannot make a folder for the test server";
    return;
  }
  folder_ = pattern;
  const std::string info = folder_ + "/info";
  std::vector<std::string> args = {"python3", PINDREL_TEST_HTTP_SERVER, "--info", info,
                                   "--hosts", std::to_string(hosts),
                                   "--delay", std::to_string(delay_ms),
                                   "--lifetime", "900"};
  if (tls) {
    args.push_back("--tls");
    args.push_back(folder_ + "/tls");
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // These pointers lead into the strings of args, which stay alive until execvp; the list has to
    // end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached when execvp fails. _exit leaves out the exit handlers and stream buffers copied from
    // the test program.
    _exit(127);
  }
  if (pid < 0) {
    missing_ = "cannot start python3";
    return;
  }
  // From here on the destructor ends the child, also when the wait below runs out: 300 rounds of
  // 50 ms, 15 seconds.
  pid_ = pid;
  // The server writes its ports once it listens.
  for (int i = 0; i < 300; ++i) {
    if (std::ifstream(info).good()) {
      ReadInfo(info);
      return;
    }
    int status;
    // WNOHANG makes this a look, not a wait. Once the child is reaped its number can be reused, so
    // pid_ goes back to 0 and the destructor signals nobody.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid_ = 0;
      missing_ = "the test server ended at once (is python3 there?)";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  missing_ = "the test server did not start within 15 seconds";
}

TestHttpServer::~TestHttpServer() {
  if (pid_ > 0) {
    kill(static_cast<pid_t>(pid_), SIGTERM);
    int status;
    // The server has ended before its folder is removed, so it cannot write there meanwhile.
    waitpid(static_cast<pid_t>(pid_), &status, 0);
  }
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

}  // namespace pindrel_testing
