// The scripted HTTP server of the link check's tests (tests/http/server.py)
// on loopback addresses. On POSIX systems each TestHttpServer starts one of
// its own; under wine the Windows tests use the one that `./dev.sh
// windows-test` started, named by PINDREL_TEST_HTTP_INFO.
#ifndef PINDREL_TESTS_HTTP_SERVER_H_
#define PINDREL_TESTS_HTTP_SERVER_H_

#include <map>
#include <string>
#include <vector>

namespace pindrel_testing {

// What the server counted since it started or was last reset.
struct ServerStats {
  std::map<std::string, int> requests;      // by "METHOD /path"
  std::map<std::string, int> most_running;  // by address
  long long endless_bytes = 0;
  std::vector<std::string> user_agents;
  int Count(const std::string& method_path) const {
    const auto it = requests.find(method_path);
    return it == requests.end() ? 0 : it->second;
  }
  int Total() const {
    int n = 0;
    for (const auto& [key, count] : requests) n += count;
    return n;
  }
};

// False where the system's HTTP client reads headers without a bound (wine's
// WinHTTP): the check gives up on such an answer by its deadline there, a
// timeout, where elsewhere the client stops it as malformed, an error.
bool ClientBoundsHeaders();

class TestHttpServer {
 public:
  // `hosts` addresses (127.0.0.1 up), answers delayed `delay_ms`, and an
  // HTTPS port with a certificate made now when `tls` (POSIX only).
  explicit TestHttpServer(int hosts = 1, int delay_ms = 0, bool tls = true);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // "" when the server runs, else why not (the test skips itself then).
  const std::string& missing() const { return missing_; }
  // "http://127.0.0.N:PORT" + path, N from 1.
  std::string Url(const std::string& path, int host = 1) const;
  // "https://127.0.0.1:PORT" + path; "" without TLS.
  std::string TlsUrl(const std::string& path) const;
  // A URL of a port where nothing listens.
  std::string ClosedUrl() const;
  // The certificate to trust for TlsUrl().
  std::string CertFile() const { return folder_ + "/tls/cert.pem"; }
  bool has_tls() const { return tls_port_ != 0; }

  ServerStats Stats() const;
  void ResetStats() const;

 private:
  void ReadInfo(const std::string& info_file);
  void Get(const std::string& path) const;  // through the system's HTTP client

  std::string missing_;
  std::string folder_;     // the server's files, as this system names them
  std::string info_file_;
  std::map<int, int> ports_;  // by host number
  int tls_port_ = 0;
  int closed_port_ = 0;
  long pid_ = 0;             // of the server we started; 0 for another's
};

}  // namespace pindrel_testing

#endif  // PINDREL_TESTS_HTTP_SERVER_H_
