// The HTTP client over WinHTTP, the system's own: each request runs the
// synchronous calls on a thread of its own and posts its answer to a queue
// that Wait() reads. Redirects, cookies and automatic logon are switched off
// per request; the proxy is the system's.

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"
#include "win32_text.h"

#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
// For SDK headers without the name. A system that does not know the value fails WinHttpOpen, and
// the constructor then tries the older access type.
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif

namespace favorites {
namespace {

// Closes a WinHTTP handle when it goes.
struct Handle {
  explicit Handle(HINTERNET h = nullptr) : h(h) {}
  ~Handle() {
    if (h != nullptr) WinHttpCloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET h;
};

// Sorts WinHTTP's codes into the client's few kinds. The default also takes errors with no kind of
// their own, such as a URL that cannot be split or a header over the size limit.
HttpFailure FailureOf(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return HttpFailure::kNoHost;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return HttpFailure::kUnreachable;
    case ERROR_WINHTTP_TIMEOUT:
      return HttpFailure::kTimeout;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      return HttpFailure::kTls;
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return HttpFailure::kDropped;
    default:
      return HttpFailure::kMalformed;
  }
}

// A header of the answer, or "" where it has none.
std::string Header(HINTERNET request, const wchar_t* name) {
  // The first call has no buffer and is expected to fail, giving the size in bytes with the
  // closing null; the second gives it without. For a value of two characters that is 6 bytes, then
  // 4, so the string is cut from 4 characters to 2.
  DWORD size = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_CUSTOM, name, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return "";
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CUSTOM, name, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return "";
  }
  value.resize(size / sizeof(wchar_t));
  return Narrow(value);
}

// Start and Wait must not run at the same time, as threads_ has no lock. Workers hand over their
// answers through done_, under mutex_; settings_ and session_ are fixed by the constructor and
// only read after it.
class WinHttpClient : public HttpClient {
 public:
  explicit WinHttpClient(const HttpSettings& settings) : settings_(settings) {
    if (!settings.ca_file.empty()) {
      throw std::runtime_error(
          "a certificate file cannot be given on Windows: the system's "
          "certificates are used");
    }
    const std::wstring agent = Widen(settings.user_agent);
    session_.h = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (session_.h == nullptr) {  // before Windows 8.1
      session_.h = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (session_.h == nullptr) {
      throw std::runtime_error("cannot set up WinHTTP: " + SystemMessage(GetLastError()));
    }
    const int connect = static_cast<int>(settings.connect_timeout_ms);
    const int whole = static_cast<int>(settings.timeout_ms);
    // The order is name lookup, connect, send, receive. Set on the session before any request, so
    // that the handles made from it take the limits over.
    WinHttpSetTimeouts(session_.h, connect, connect, whole, whole);
  }

  // The joins come before any member goes: workers still use the session, the lock and the queue,
  // and destroying a joinable std::thread ends the program. Answers that Wait has not fetched are
  // dropped.
  ~WinHttpClient() override {
    // Every request ends by its timeouts; wait for them all.
    for (auto& [id, thread] : threads_) thread.join();
  }

  void Start(const HttpRequest& request) override {
    // A counter of the client's own, so that two requests with the same id still get separate
    // threads.
    const unsigned long key = next_key_++;
    // The request is captured by copy, as the caller's may be gone before the thread reads it.
    // Fetch runs before the lock is taken, so requests run side by side.
    threads_.emplace(key, std::thread([this, request, key] {
      HttpAnswer answer = Fetch(request);
      std::lock_guard<std::mutex> lock(mutex_);
      done_.push_back({key, std::move(answer)});
      ready_.notify_one();
    }));
  }

  void Wait(long max_wait_ms, std::vector<HttpAnswer>* answers) override {
    std::deque<std::pair<unsigned long, HttpAnswer>> done;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Returns at once if an answer is already there; when the time runs out without one, nothing
      // is appended to answers.
      ready_.wait_for(lock, std::chrono::milliseconds(max_wait_ms),
                      [this] { return !done_.empty(); });
      // Takes the whole queue, so that the joins below run without the lock and other workers can
      // post meanwhile.
      done.swap(done_);
    }
    for (auto& [key, answer] : done) {
      const auto it = threads_.find(key);
      it->second.join();
      threads_.erase(it);
      answers->push_back(std::move(answer));
    }
  }

  // A steady clock does not jump when the system's time is set, but its zero is arbitrary: only
  // differences between readings mean something.
  long long NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  // Runs on a worker thread. The id is set first, so a failure too can be matched to its request.
  // Both handles close on every return, the request before its connection.
  HttpAnswer Fetch(const HttpRequest& request) {
    HttpAnswer a;
    a.id = request.id;
    auto fail = [&a](DWORD error) {
      a.failure = FailureOf(error);
      return a;
    };
    std::wstring url = Widen(request.url);
    // WinHttpCrackUrl would return the fragment with the extra info, which is appended to the path
    // below: /a?b=1#c is asked for as /a?b=1.
    if (const size_t hash = url.find(L'#'); hash != std::wstring::npos) url.resize(hash);
    URL_COMPONENTS parts = {};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks for a pointer into url, not a copy. Such a part is
    // not null-terminated, so it is copied below by its length.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
      return fail(GetLastError());
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";
    Handle connection(WinHttpConnect(session_.h, host.c_str(), parts.nPort, 0));
    if (connection.h == nullptr) return fail(GetLastError());
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    Handle r(WinHttpOpenRequest(connection.h,
                                request.method == HttpMethod::kHead ? L"HEAD" : L"GET",
                                path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                WINHTTP_DEFAULT_ACCEPT_TYPES,
                                secure ? WINHTTP_FLAG_SECURE : 0));
    if (r.h == nullptr) return fail(GetLastError());
    // Has to be set before the request is sent. With redirects off, a 301 comes back as the answer
    // itself, its target in location.
    DWORD off = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS |
                WINHTTP_DISABLE_AUTHENTICATION;
    WinHttpSetOption(r.h, WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off);
    DWORD most_header = static_cast<DWORD>(settings_.max_header);
    WinHttpSetOption(r.h, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &most_header,
                     sizeof most_header);
    if (!WinHttpSendRequest(r.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                            0, 0, 0) ||
        !WinHttpReceiveResponse(r.h, nullptr)) {
      return fail(GetLastError());
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(r.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX) ||
        status < 100 || status > 999) {
      a.failure = HttpFailure::kMalformed;
      return a;
    }
    a.status = static_cast<int>(status);
    a.location = Header(r.h, L"Location");
    a.retry_after = Header(r.h, L"Retry-After");
    if (request.method == HttpMethod::kGet) {
      // Read up to the bound, then drop the rest with the connection. A
      // body cut short leaves the answer as it stands: its status came whole.
      char block[16 * 1024];
      size_t total = 0;
      // Checked before each read, so the total can pass max_body by less than a block: with a
      // bound of 20000, two full reads give 32768. The bytes are counted, not kept.
      while (total < settings_.max_body) {
        DWORD n = 0;
        if (!WinHttpReadData(r.h, block, sizeof block, &n) || n == 0) break;
        total += n;
      }
    }
    return a;
  }

  HttpSettings settings_;
  Handle session_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::pair<unsigned long, HttpAnswer>> done_;
  std::map<unsigned long, std::thread> threads_;  // touched by Start/Wait only
  unsigned long next_key_ = 0;
};

}  // namespace

// Throws std::runtime_error when a certificate file is given or WinHTTP cannot be opened.
std::unique_ptr<HttpClient> MakeHttpClient(const HttpSettings& settings) {
  return std::make_unique<WinHttpClient>(settings);
}

}  // namespace favorites
