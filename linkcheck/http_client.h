// The network as the link check sees it: a small interface that starts
// requests and hands back answers, so that the check's policy never sees a
// socket and a table-driven fake can stand in for it in tests. Each platform
// has its own file behind it: http_client_curl.cpp (libcurl's multi
// interface) and http_client_winhttp.cpp (WinHTTP).
#ifndef PINDREL_LINKCHECK_HTTP_CLIENT_H_
#define PINDREL_LINKCHECK_HTTP_CLIENT_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace favorites {

enum class HttpMethod { kHead, kGet };

// Why a request got no HTTP answer.
enum class HttpFailure {
  kNone,         // an answer came: see the status
  kNoHost,       // the resolver says the name does not exist
  kUnreachable,  // no connection (refused, no route)
  kTimeout,      // no answer in time (a resolver that does not answer too)
  kTls,          // a certificate or handshake failure
  kDropped,      // the connection broke before the answer was complete
  kMalformed,    // what came was not HTTP, or broke the client's bounds
  kProxy,        // the proxy could not be reached: no word on the link
};

struct HttpRequest {
  size_t id = 0;  // the caller's own, handed back with the answer
  HttpMethod method = HttpMethod::kHead;
  std::string url;       // absolute http: or https: URL
};

struct HttpAnswer {
  size_t id = 0;
  HttpFailure failure = HttpFailure::kNone;
  int status = 0;            // when failure is kNone
  std::string location;      // the Location header as sent, or ""
  std::string retry_after;   // the Retry-After header as sent, or ""
  // With a failure: the library's words for it ("Connection refused"),
  // or "" when it gave none.
  std::string reason;
  // The peer that answered has a public address (see IsPublicAddress):
  // known when failure is kNone, and may be for a failure after the
  // connection was made (kTls, kDropped, kMalformed). Where a proxy is
  // used, the peer is the proxy.
  bool public_peer = false;
  // When failure is kProxy: the proxy as "scheme://host:port", without
  // user name or password, and the library's reason.
  std::string proxy;
  std::string proxy_error;
};

// How every request of one client behaves.
struct HttpSettings {
  long timeout_ms = 20000;          // the whole request
  long connect_timeout_ms = 10000;  // the connection alone
  // A GET reads at most this much of the body, then drops the connection;
  // the answer stands as received.
  size_t max_body = 64 * 1024;
  // More header bytes than this make the answer kMalformed.
  size_t max_header = 64 * 1024;
  std::string user_agent;  // "Pindrel/VERSION (link check)"
  // A file of PEM certificates to trust instead of the system's ("" for the
  // system's own). Certificates are always verified.
  std::string ca_file;
};

// Requests in flight. Redirects are never followed here, cookies never
// kept, no body is sent; proxies are the system's (on POSIX systems
// http_proxy, https_proxy, all_proxy and no_proxy, as curl reads them),
// and a request that cannot reach its proxy is kProxy where the client can
// tell (the libcurl client can). One client serves one thread.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Starts `request`; its answer comes out of a later Wait().
  virtual void Start(const HttpRequest& request) = 0;
  // Waits until at least one started request has its answer or `max_wait_ms`
  // has passed, and appends every answer that is ready to `*answers`. With
  // nothing in flight it just waits.
  virtual void Wait(long max_wait_ms, std::vector<HttpAnswer>* answers) = 0;
  // A monotonic clock in milliseconds, the one Wait() measures with.
  virtual long long NowMs() = 0;
};

// Why the PEM file at `path` cannot serve as HttpSettings::ca_file: the
// system's reason when it cannot be read, "it holds no certificate" when no
// "-----BEGIN CERTIFICATE-----" stands in its first 16 MiB; "" when it can.
// Asked before a check starts, so that a local fault never turns into a
// verdict on every https link.
std::string CertificateFileProblem(const std::string& path);

// The machine's own client. Throws std::runtime_error when the system's
// HTTP library cannot be set up.
std::unique_ptr<HttpClient> MakeHttpClient(const HttpSettings& settings);

}  // namespace favorites

#endif  // PINDREL_LINKCHECK_HTTP_CLIENT_H_
