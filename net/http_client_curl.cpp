// The HTTP client over libcurl's multi interface: many transfers in one
// thread, each a single request (no redirect followed, no cookie engine).
// Names are resolved off that thread: by libcurl's own threaded resolver
// for the transfers, and by lookup threads of the client's own where
// libcurl cannot resolve a name and the resolver's word on it is needed.
// The proxy of each request is chosen here from the environment, by
// libcurl's own rules, so that a proxy that cannot be reached is known as
// such and named.

#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ascii.h"
#include "http_client.h"
#include "ip_address.h"
#include "url.h"

namespace favorites {
namespace {

// One request in flight, reached from libcurl's callbacks through
// CURLOPT_PRIVATE and the data pointers. Owned by the client; client's
// thread only.
struct Transfer {
  CURL* easy = nullptr;
  const HttpSettings* settings = nullptr;
  size_t id = 0;
  std::string url;
  std::string proxy;  // as the environment gives it; "" for none
  std::string location, retry_after;
  size_t header_bytes = 0, body_bytes = 0;
  bool header_overflow = false;  // more headers than the bound
  bool body_cut = false;         // the body reached its bound: enough read
  char error[CURL_ERROR_SIZE] = {};  // libcurl's words for a failure
};

// Whether the header line `line` is the field `name` (lower case), in any
// case.
bool IsField(std::string_view line, std::string_view name) {
  return line.size() > name.size() && line[name.size()] == ':' &&
         EqualsIgnoringAsciiCase(line.substr(0, name.size()), name);
}

// The value of the header line `line` of a field whose name is
// `name_size` bytes long, without the blanks around it.
std::string FieldValue(std::string_view line, size_t name_size) {
  std::string_view v = line.substr(name_size + 1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' ||
                        v.back() == '\t')) {
    v.remove_suffix(1);
  }
  return std::string(v);
}

// libcurl's header callback: keeps Location and Retry-After, and ends the
// transfer when the headers pass their bound.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->header_bytes += n;
  if (t->header_bytes > t->settings->max_header) {
    t->header_overflow = true;
    return 0;  // ends the transfer
  }
  const std::string_view line(data, n);
  // Each answer's headers start with its status line: only the last
  // answer's fields count (an interim 100 Continue has its own).
  if (line.substr(0, 5) == "HTTP/") {
    t->location.clear();
    t->retry_after.clear();
  } else if (IsField(line, "location")) {
    t->location = FieldValue(line, 8);
  } else if (IsField(line, "retry-after")) {
    t->retry_after = FieldValue(line, 11);
  }
  return n;
}

// libcurl's body callback: counts the body and ends the transfer at its
// bound.
size_t OnBody(char*, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->body_bytes += size * count;
  if (t->body_bytes >= t->settings->max_body) {
    t->body_cut = true;
    return 0;  // ends the transfer; the answer stands
  }
  return size * count;
}

// The failure that a libcurl result stands for; kMalformed for codes not
// known here.
HttpFailure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return HttpFailure::kNoHost;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailure::kUnreachable;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::kTimeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
      return HttpFailure::kTls;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return HttpFailure::kDropped;
    default:
      return HttpFailure::kMalformed;
  }
}

// The value of the environment variable `name`, or nullopt where it is not
// set (set but empty is "").
std::optional<std::string> Env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The IPv4 address `text` as a number, or nullopt.
std::optional<unsigned long> Ipv4Number(std::string_view text) {
  unsigned long n = 0;
  int parts = 0;
  while (parts < 4) {
    size_t digits = 0;
    unsigned long part = 0;
    while (digits < text.size() && digits < 3 && text[digits] >= '0' && text[digits] <= '9') {
      part = part * 10 + static_cast<unsigned long>(text[digits] - '0');
      ++digits;
    }
    if (digits == 0 || part > 255) return std::nullopt;
    n = n << 8 | part;
    text.remove_prefix(digits);
    if (++parts < 4) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
  }
  if (!text.empty()) return std::nullopt;
  return n;
}

// Whether the no_proxy list `list` sends `host` past the proxy, as libcurl
// reads it: "*" for every host; else comma- or blank-separated names, each
// matching itself and the names under it (a leading "." aside), and IP
// addresses, an IPv4 one with a "/BITS" prefix length allowed.
bool BypassesProxy(std::string_view host, std::string_view list) {
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  const std::optional<unsigned long> host_ip = Ipv4Number(host);
  while (!list.empty()) {
    const size_t end = list.find_first_of(", \t");
    std::string_view entry = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']') {
      entry = entry.substr(1, entry.size() - 2);
    }
    if (const size_t slash = entry.find('/'); slash != std::string_view::npos) {
      const std::optional<unsigned long> net = Ipv4Number(entry.substr(0, slash));
      const std::string_view bits_text = entry.substr(slash + 1);
      int bits = 0;
      for (const char c : bits_text) bits = c >= '0' && c <= '9' ? bits * 10 + (c - '0') : 99;
      if (net && host_ip && !bits_text.empty() && bits <= 32) {
        const unsigned long mask = bits == 0 ? 0 : 0xffffffffUL << (32 - bits) & 0xffffffffUL;
        if ((*net & mask) == (*host_ip & mask)) return true;
      }
      continue;
    }
    if (entry.front() == '.') entry.remove_prefix(1);
    if (EqualsIgnoringAsciiCase(host, entry)) return true;
    if (!host_ip && host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
        EqualsIgnoringAsciiCase(host.substr(host.size() - entry.size()), entry)) {
      return true;
    }
  }
  return false;
}

// The proxies of the environment, read once, as libcurl reads them: for
// each scheme SCHEME_proxy (for https also HTTPS_PROXY; HTTP_PROXY never,
// since a web server's CGI sets it from a request header), else all_proxy
// or ALL_PROXY; no_proxy (or NO_PROXY) names the hosts that go past them.
// A variable set but empty means no proxy.
struct ProxyEnvironment {
  std::string http, https;
  std::optional<std::string> no_proxy;

  static ProxyEnvironment Read() {
    ProxyEnvironment env;
    std::optional<std::string> all = Env("all_proxy");
    if (!all) all = Env("ALL_PROXY");
    env.http = Env("http_proxy").value_or(all.value_or(""));
    std::optional<std::string> https = Env("https_proxy");
    if (!https) https = Env("HTTPS_PROXY");
    env.https = https.value_or(all.value_or(""));
    env.no_proxy = Env("no_proxy");
    if (!env.no_proxy) env.no_proxy = Env("NO_PROXY");
    return env;
  }

  // The proxy for `url`, or "" for none.
  std::string For(const std::string& url) const {
    const std::optional<UrlParts> parts = ParseUrl(url);
    if (!parts) return "";
    if (no_proxy && BypassesProxy(parts->host, *no_proxy)) return "";
    return parts->scheme == "https" ? https : http;
  }
};

// `proxy` as the environment gives it ("host:port" or a URL), shown as
// "scheme://host:port", without user name or password.
std::string ShownProxy(const std::string& proxy) {
  const std::string url =
      proxy.find("://") == std::string::npos ? "http://" + proxy : proxy;
  const std::optional<UrlParts> parts = ParseUrl(url);
  if (!parts || parts->host.empty()) return "(a proxy that is no URL)";
  return parts->scheme + "://" + parts->host + (parts->port.empty() ? "" : ":" + parts->port);
}

// getaddrinfo's code for `host` (a URL's host; an IPv6 address in its
// brackets). Blocks for as long as the resolver takes: lookup threads only.
int LookUp(std::string host) {
  if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int code = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (found != nullptr) freeaddrinfo(found);
  return code;
}

// Where lookup threads leave their results for the client's thread. Each
// lookup thread holds a share of it and may outlive the client; the client
// owns the multi handle named here, and clears `multi` under the mutex
// before it cleans the handle up. The mutex guards both members.
struct LookupMailbox {
  std::mutex mutex;
  CURLM* multi = nullptr;  // woken after each result; null once the client goes
  std::vector<std::pair<std::string, int>> results;  // host, getaddrinfo's code
};

// A lookup thread's body: asks the resolver about `host`, leaves the code
// in the mailbox and wakes the client's Wait().
void RunLookup(const std::shared_ptr<LookupMailbox>& mailbox, const std::string& host) {
  const int code = LookUp(host);
  std::lock_guard<std::mutex> lock(mailbox->mutex);
  mailbox->results.emplace_back(host, code);
  if (mailbox->multi != nullptr) curl_multi_wakeup(mailbox->multi);
}

// The client. Every member function runs on one thread, the client's; the
// lookup threads it starts touch only the mailbox. It owns the multi handle,
// the easy handles and the transfers, and leaves its lookup threads
// detached: they hold nothing of the client's but their mailbox share.
class CurlClient : public HttpClient {
 public:
  // Throws std::runtime_error when libcurl cannot be set up.
  explicit CurlClient(const HttpSettings& settings)
      : settings_(settings),
        proxies_(ProxyEnvironment::Read()),
        mailbox_(std::make_shared<LookupMailbox>()) {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw std::runtime_error("cannot set up libcurl");
    }
    multi_ = curl_multi_init();
    if (multi_ == nullptr) {
      curl_global_cleanup();
      throw std::runtime_error("cannot set up libcurl");
    }
    mailbox_->multi = multi_;
  }

  // Ends every transfer. Lookups still running are left to finish on their
  // own; their results go unread.
  ~CurlClient() override {
    {
      std::lock_guard<std::mutex> lock(mailbox_->mutex);
      mailbox_->multi = nullptr;
    }
    for (auto& t : running_) {
      curl_multi_remove_handle(multi_, t->easy);
      curl_easy_cleanup(t->easy);
    }
    for (CURL* easy : spare_) curl_easy_cleanup(easy);
    curl_multi_cleanup(multi_);
    curl_global_cleanup();
  }

  // Throws std::bad_alloc or std::runtime_error when libcurl cannot take
  // the transfer.
  void Start(const HttpRequest& request) override {
    auto t = std::make_unique<Transfer>();
    t->settings = &settings_;
    t->id = request.id;
    t->url = request.url;
    if (!spare_.empty()) {
      t->easy = spare_.back();
      spare_.pop_back();
      curl_easy_reset(t->easy);
    } else {
      t->easy = curl_easy_init();
      if (t->easy == nullptr) throw std::bad_alloc();
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    // The proxy chosen here, and no list that overrides the choice: "" is
    // no proxy at all.
    t->proxy = proxies_.For(request.url);
    curl_easy_setopt(e, CURLOPT_PROXY, t->proxy.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if CURL_AT_LEAST_VERSION(7, 87, 0)
    // A transfer whose name lookup timed out leaves libcurl's resolver
    // thread to end by itself, instead of waiting for it (and stalling every
    // other transfer) until the resolver gives up.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
    if (request.method == HttpMethod::kHead) {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, settings_.timeout_ms);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, settings_.connect_timeout_ms);
    curl_easy_setopt(e, CURLOPT_USERAGENT, settings_.user_agent.c_str());
    if (!settings_.ca_file.empty()) {
      curl_easy_setopt(e, CURLOPT_CAINFO, settings_.ca_file.c_str());
    }
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
      throw std::runtime_error("cannot start a request with libcurl");
    }
    running_.push_back(std::move(t));
  }

  // Answers come from ended transfers and from lookups with their result.
  void Wait(long max_wait_ms, std::vector<HttpAnswer>* answers) override {
    const size_t had = answers->size();
    Perform(answers);
    if (answers->size() > had) return;
    // Wakes early for a transfer's progress or a lookup's result.
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(max_wait_ms), nullptr);
    Perform(answers);
  }

  long long NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  // Moves the transfers forward, and appends the answers of those that
  // ended and of those whose lookup has its result.
  void Perform(std::vector<HttpAnswer>* answers) {
    int still_running = 0;
    curl_multi_perform(multi_, &still_running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
      HttpAnswer answer = AnswerOf(*t, m->data.result);
      if (answer.failure == HttpFailure::kNoHost) {
        HoldForResolver(t->url, std::move(answer), answers);
      } else {
        answers->push_back(std::move(answer));
      }
      Finish(t);
    }
    CollectLookups(answers);
  }

  // The answer of the ended transfer `t`, whose result is `code`: its
  // status and fields, or why it has none. Takes t's fields.
  static HttpAnswer AnswerOf(Transfer& t, CURLcode code) {
    HttpAnswer a;
    a.id = t.id;
    if (t.header_overflow) {
      a.failure = HttpFailure::kMalformed;
      a.reason = "more than " + std::to_string(t.settings->max_header) + " bytes of headers";
      return a;
    }
    char* ip = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_PRIMARY_IP, &ip);
    const bool public_peer = ip != nullptr && IsPublicAddress(std::string_view(ip));
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && t.body_cut)) {
      a.failure = FailureOf(code);
      // The buffer has the details ("Failed to connect to a.test port 80
      // after 3 ms: Connection refused"); the code's words where it is empty.
      a.reason = t.error[0] != '\0' ? t.error : curl_easy_strerror(code);
      if (!t.proxy.empty() && ProxyNotReached(t, code, ip)) {
        a.failure = HttpFailure::kProxy;
        a.proxy = ShownProxy(t.proxy);
        long os_error = 0;
        curl_easy_getinfo(t.easy, CURLINFO_OS_ERRNO, &os_error);
        a.proxy_error = os_error != 0 ? std::strerror(static_cast<int>(os_error))
                        : code == CURLE_COULDNT_RESOLVE_HOST
                            ? curl_easy_strerror(CURLE_COULDNT_RESOLVE_PROXY)
                            : curl_easy_strerror(code);
      } else if (a.failure == HttpFailure::kTls || a.failure == HttpFailure::kDropped ||
                 a.failure == HttpFailure::kMalformed) {
        a.public_peer = public_peer;  // connected: the peer is known
      }
      return a;
    }
    a.public_peer = public_peer;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 100 || status > 999) {
      a.failure = HttpFailure::kMalformed;
      a.reason = "no HTTP status";
      return a;
    }
    a.status = static_cast<int>(status);
    a.location = std::move(t.location);
    a.retry_after = std::move(t.retry_after);
    return a;
  }

  // Whether the transfer `t`, which went through a proxy and failed with
  // `code`, never reached the proxy: its name did not resolve, or no
  // connection to it was made (a proxy that refused a tunnel answered).
  // `ip` is the peer's address, if a connection was made. (libcurl says
  // of a SOCKS proxy's name that the host's did not resolve.)
  static bool ProxyNotReached(Transfer& t, CURLcode code, const char* ip) {
    if (code == CURLE_COULDNT_RESOLVE_PROXY) return true;
    if (code == CURLE_COULDNT_RESOLVE_HOST) return ip == nullptr || *ip == '\0';
    long tunnel_status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_HTTP_CONNECTCODE, &tunnel_status);
    if (tunnel_status != 0) return false;
    if (code == CURLE_COULDNT_CONNECT) return true;
    curl_off_t connected_us = 0;
    curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connected_us);
    return code == CURLE_OPERATION_TIMEDOUT && connected_us == 0;
  }

  // libcurl says alike that a name does not exist and that the resolver
  // gave no answer (it resolves only where no proxy takes the name, so
  // neither does this). `answer`, of a transfer to `url` that libcurl could
  // not resolve, is held until the resolver is asked again, once per host
  // on a lookup thread: only a resolver that says the name does not exist
  // makes it kNoHost. While the resolver keeps failing, the hosts that
  // follow are not asked again (each asking may wait for the resolver's
  // own time limit) and their answers are kTimeout at once.
  void HoldForResolver(const std::string& url, HttpAnswer answer,
                       std::vector<HttpAnswer>* answers) {
    const std::optional<UrlParts> parts = ParseUrl(url);
    if (!parts || parts->host.empty() || missing_hosts_.count(parts->host) != 0) {
      answers->push_back(std::move(answer));
      return;
    }
    if (NowMs() < resolver_failing_until_) {
      answer.failure = HttpFailure::kTimeout;
      answer.reason = kResolverFailing;
      answers->push_back(std::move(answer));
      return;
    }
    std::vector<HttpAnswer>& held = held_[parts->host];
    held.push_back(std::move(answer));
    if (held.size() > 1) return;  // its host is being asked already
    if (lookups_running_ < kMostLookups) {
      StartLookup(parts->host, answers);
    } else {
      queued_hosts_.push_back(parts->host);
    }
  }

  // Starts a lookup thread for `host`. Where no thread can be made, the
  // answers held for `host` go out as kTimeout: the resolver was not asked.
  void StartLookup(const std::string& host, std::vector<HttpAnswer>* answers) {
    try {
      std::thread(RunLookup, mailbox_, host).detach();
      ++lookups_running_;
    } catch (const std::system_error&) {
      Release(host, HttpFailure::kTimeout, "the resolver could not be asked", answers);
    }
  }

  // Appends the answers held for each host whose lookup has its result,
  // and starts the lookups that were waiting for a thread.
  void CollectLookups(std::vector<HttpAnswer>* answers) {
    std::vector<std::pair<std::string, int>> results;
    {
      std::lock_guard<std::mutex> lock(mailbox_->mutex);
      results.swap(mailbox_->results);
    }
    for (const auto& [host, code] : results) {
      --lookups_running_;
      const HttpFailure failure = Verdict(host, code);
      // libcurl's words name the host; the resolver's own say why it gave
      // no answer.
      const bool resolver_failed = failure != HttpFailure::kNoHost && code != 0;
      Release(host, failure, resolver_failed ? gai_strerror(code) : "", answers);
    }
    while (lookups_running_ < kMostLookups && !queued_hosts_.empty()) {
      const std::string host = std::move(queued_hosts_.front());
      queued_hosts_.pop_front();
      if (NowMs() < resolver_failing_until_) {
        Release(host, HttpFailure::kTimeout, kResolverFailing, answers);
      } else {
        StartLookup(host, answers);
      }
    }
  }

  // The failure that getaddrinfo's `code` for `host` gives a name libcurl
  // could not resolve, noting a name that does not exist and a resolver
  // that fails.
  HttpFailure Verdict(const std::string& host, int code) {
    if (code == EAI_NONAME || code == EAI_NODATA) {
      missing_hosts_.insert(host);
      return HttpFailure::kNoHost;
    }
    // EAI_AGAIN, EAI_FAIL and the like: no word on the name. (A name that
    // resolves now was missing a moment ago: no word either.)
    if (code != 0) resolver_failing_until_ = NowMs() + kResolverRestMs;
    return HttpFailure::kTimeout;
  }

  // Appends the answers held for `host` with `failure`, and `reason` where
  // it is not "" (else they keep libcurl's).
  void Release(const std::string& host, HttpFailure failure, const char* reason,
               std::vector<HttpAnswer>* answers) {
    const auto it = held_.find(host);
    if (it == held_.end()) return;
    for (HttpAnswer& answer : it->second) {
      answer.failure = failure;
      if (*reason != '\0') answer.reason = reason;
      answers->push_back(std::move(answer));
    }
    held_.erase(it);
  }

  // Takes the ended transfer `t` off the multi handle and frees it,
  // keeping its easy handle for a later request.
  void Finish(Transfer* t) {
    curl_multi_remove_handle(multi_, t->easy);
    spare_.push_back(t->easy);
    for (auto it = running_.begin(); it != running_.end(); ++it) {
      if (it->get() == t) {
        *it = std::move(running_.back());
        running_.pop_back();
        break;
      }
    }
  }

  static constexpr const char* kResolverFailing = "the resolver does not answer";
  // How long a resolver that failed to answer is left alone.
  static constexpr long long kResolverRestMs = 10000;
  // At most this many lookup threads at once; further hosts wait in line.
  static constexpr int kMostLookups = 4;

  HttpSettings settings_;
  const ProxyEnvironment proxies_;
  CURLM* multi_ = nullptr;
  std::vector<std::unique_ptr<Transfer>> running_;
  std::vector<CURL*> spare_;  // easy handles kept for the next requests
  std::shared_ptr<LookupMailbox> mailbox_;
  // Answers of transfers that libcurl could not resolve, by host, until
  // their host's lookup has its result.
  std::unordered_map<std::string, std::vector<HttpAnswer>> held_;
  std::deque<std::string> queued_hosts_;  // held hosts waiting for a lookup thread
  int lookups_running_ = 0;
  std::unordered_set<std::string> missing_hosts_;  // names that do not exist
  long long resolver_failing_until_ = 0;
};

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient(const HttpSettings& settings) {
  return std::make_unique<CurlClient>(settings);
}

}  // namespace favorites
