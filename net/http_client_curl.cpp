// The HTTP client over libcurl's multi interface: many transfers in one
// thread, each a single request (no redirect followed, no cookie engine).

#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "http_client.h"
#include "url.h"

namespace favorites {
namespace {

// One request in flight, reached from libcurl's callbacks through
// CURLOPT_PRIVATE and the data pointers.
struct Transfer {
  CURL* easy = nullptr;
  const HttpSettings* settings = nullptr;
  size_t id = 0;
  std::string url;
  std::string location, retry_after;
  size_t header_bytes = 0, body_bytes = 0;
  bool header_overflow = false;  // more headers than the bound
  bool body_cut = false;         // the body reached its bound: enough read
};

bool StartsWithField(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

std::string FieldValue(std::string_view line, size_t name_size) {
  std::string_view v = line.substr(name_size + 1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' ||
                        v.back() == '\t')) {
    v.remove_suffix(1);
  }
  return std::string(v);
}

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
  } else if (StartsWithField(line, "location")) {
    t->location = FieldValue(line, 8);
  } else if (StartsWithField(line, "retry-after")) {
    t->retry_after = FieldValue(line, 11);
  }
  return n;
}

size_t OnBody(char*, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  t->body_bytes += size * count;
  if (t->body_bytes >= t->settings->max_body) {
    t->body_cut = true;
    return 0;  // ends the transfer; the answer stands
  }
  return size * count;
}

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

class CurlClient : public HttpClient {
 public:
  explicit CurlClient(const HttpSettings& settings) : settings_(settings) {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw std::runtime_error("cannot set up libcurl");
    }
    multi_ = curl_multi_init();
    if (multi_ == nullptr) {
      curl_global_cleanup();
      throw std::runtime_error("cannot set up libcurl");
    }
  }

  ~CurlClient() override {
    for (auto& t : running_) {
      curl_multi_remove_handle(multi_, t->easy);
      curl_easy_cleanup(t->easy);
    }
    for (CURL* easy : spare_) curl_easy_cleanup(easy);
    curl_multi_cleanup(multi_);
    curl_global_cleanup();
  }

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
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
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
    if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
      throw std::runtime_error("cannot start a request with libcurl");
    }
    running_.push_back(std::move(t));
  }

  void Wait(long max_wait_ms, std::vector<HttpAnswer>* answers) override {
    const size_t had = answers->size();
    Perform(answers);
    if (answers->size() > had) return;
    if (running_.empty()) {
      // Nothing to wait for but the time itself.
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(max_wait_ms), nullptr);
      return;
    }
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(max_wait_ms), nullptr);
    Perform(answers);
  }

  long long NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  void Perform(std::vector<HttpAnswer>* answers) {
    int still_running = 0;
    curl_multi_perform(multi_, &still_running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
      HttpAnswer answer = AnswerOf(*t, m->data.result);
      if (answer.failure == HttpFailure::kNoHost) answer.failure = Unresolved(t->url);
      answers->push_back(std::move(answer));
      Finish(t);
    }
  }

  static HttpAnswer AnswerOf(Transfer& t, CURLcode code) {
    HttpAnswer a;
    a.id = t.id;
    if (t.header_overflow) {
      a.failure = HttpFailure::kMalformed;
      return a;
    }
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && t.body_cut)) {
      a.failure = FailureOf(code);
      return a;
    }
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 100 || status > 999) {
      a.failure = HttpFailure::kMalformed;
      return a;
    }
    a.status = static_cast<int>(status);
    a.location = std::move(t.location);
    a.retry_after = std::move(t.retry_after);
    return a;
  }

  // libcurl says alike that a name does not exist and that the resolver
  // gave no answer. Only the first is kNoHost: asked again here, once per
  // host, a resolver that fails to answer makes it kTimeout. While the
  // resolver keeps failing, the hosts that follow are not asked again (each
  // asking may wait for the resolver's own time limit).
  HttpFailure Unresolved(const std::string& url) {
    const std::optional<UrlParts> parts = ParseUrl(url);
    if (!parts || parts->host.empty()) return HttpFailure::kNoHost;
    if (auto known = resolved_.find(parts->host); known != resolved_.end()) {
      return known->second;
    }
    if (NowMs() < resolver_failing_until_) return HttpFailure::kTimeout;
    std::string host = parts->host;
    if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (found != nullptr) freeaddrinfo(found);
    HttpFailure failure = HttpFailure::kNoHost;
    if (error != EAI_NONAME && error != EAI_NODATA) {
      // EAI_AGAIN, EAI_FAIL and the like: no verdict on the name. (A name
      // that resolves now was missing a moment ago: no verdict either.)
      failure = HttpFailure::kTimeout;
      if (error != 0) resolver_failing_until_ = NowMs() + kResolverRest;
    }
    if (failure == HttpFailure::kNoHost) resolved_.emplace(parts->host, failure);
    return failure;
  }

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

  HttpSettings settings_;
  CURLM* multi_ = nullptr;
  std::vector<std::unique_ptr<Transfer>> running_;
  std::vector<CURL*> spare_;  // easy handles kept for the next requests
  // How long a resolver that failed to answer is left alone.
  static constexpr long long kResolverRest = 10000;  // milliseconds
  std::unordered_map<std::string, HttpFailure> resolved_;  // names that do not exist
  long long resolver_failing_until_ = 0;
};

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient(const HttpSettings& settings) {
  return std::make_unique<CurlClient>(settings);
}

}  // namespace favorites
