// Under wine the test server runs on the Linux side, started by `./dev.sh
// windows-test`, which names its information file in PINDREL_TEST_HTTP_INFO
// (a Linux path). A Windows program cannot start it itself.

#include <cstdlib>

#include "http_server.h"
#include "testing.h"
#include "testing_win32.h"

namespace pindrel_testing {

bool ClientBoundsHeaders() { return !UnderWine(); }

TestHttpServer::TestHttpServer(int, int, bool) {
  const char* info = std::getenv("PINDREL_TEST_HTTP_INFO");
  if (info == nullptr || *info == '\0') {
    missing_ = "no test server: run the tests through ./dev.sh windows-test";
    return;
  }
  ReadInfo(FromBuildMachine(info));
  tls_port_ = 0;  // the Windows client takes no certificate file
  if (missing_.empty()) ResetStats();
}

TestHttpServer::~TestHttpServer() = default;

}  // namespace pindrel_testing
