// The HTTP client over WinHTTP, the system's own: each request runs the
// synchronous calls on a thread of its own and posts its answer to a queue
// that Wait() reads. Redirects, cookies and automatic logon are switched off
// per request; the proxy is the system's. A request that outlives its
// timeouts is given up: its handle is closed, and its thread left to end
// on its own, holding only what it shares with the client.

#include <winsock2.h>
#include <ws2tcpip.h>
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
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif

namespace favorites {
namespace {

// Closes a WinHTTP handle when it goes.
struct Handle {
  explicit Handle(HINTERNET handle = nullptr) : h(handle) {}
  ~Handle() {
    if (h != nullptr) WinHttpCloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET h;
};

HttpFailure FailureOf(DWORD error) {
  switch (error) {
    // Wine passes some socket errors on as they are.
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case WSAHOST_NOT_FOUND:
      return HttpFailure::kNoHost;
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case WSAECONNREFUSED:
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
      return HttpFailure::kUnreachable;
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:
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
    case WSAECONNRESET:
    case WSAECONNABORTED:
      return HttpFailure::kDropped;
    default:
      return HttpFailure::kMalformed;
  }
}

// WinHTTP says alike that a name does not exist and that the resolver gave
// no answer. Asked again, only a resolver that says the name does not
// exist makes it kNoHost; one that fails to answer makes it kTimeout.
HttpFailure Unresolved(const std::wstring& host) {
  ADDRINFOW hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* found = nullptr;
  const int error = GetAddrInfoW(host.c_str(), nullptr, &hints, &found);
  if (found != nullptr) FreeAddrInfoW(found);
  return error == WSAHOST_NOT_FOUND || error == WSANO_DATA ? HttpFailure::kNoHost
                                                           : HttpFailure::kTimeout;
}

// A header of the answer, or "" where it has none.
std::string Header(HINTERNET request, const wchar_t* name) {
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

// The request handle of a running request, which the client's thread
// closes to cut the request short.
struct Slot {
  std::mutex mutex;
  HINTERNET request = nullptr;
  bool abandoned = false;
};

// False once the request has been given up on: its handle is closed then,
// and must not be used again.
bool Alive(Slot& slot) {
  std::lock_guard<std::mutex> lock(slot.mutex);
  return !slot.abandoned;
}

// Closing the handle makes the call that waits on it fail. The request's
// thread asks Alive() before and after each call that waits, and makes
// the calls that do not wait under the slot's lock, so that it never uses
// the handle once this has closed it (but for a call begun in the moment
// between its question and this).
void Abandon(Slot& slot) {
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.abandoned = true;
  if (slot.request != nullptr) WinHttpCloseHandle(slot.request);
  slot.request = nullptr;
}

// The request handle, owned through its slot.
class SlotHandle {
 public:
  explicit SlotHandle(Slot& slot) : slot_(slot) {}
  ~SlotHandle() {
    std::lock_guard<std::mutex> lock(slot_.mutex);
    if (slot_.request != nullptr) WinHttpCloseHandle(slot_.request);
    slot_.request = nullptr;
  }
  SlotHandle(const SlotHandle&) = delete;
  SlotHandle& operator=(const SlotHandle&) = delete;
  // False (and `h` closed) when the request was given up on already.
  bool Set(HINTERNET h) {
    std::lock_guard<std::mutex> lock(slot_.mutex);
    if (slot_.abandoned) {
      WinHttpCloseHandle(h);
      return false;
    }
    slot_.request = h;
    return true;
  }

 private:
  Slot& slot_;
};

// What the client and its requests' threads share: the session and the
// queue of answers.
struct Shared {
  HttpSettings settings;
  Handle session;
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::pair<unsigned long, HttpAnswer>> done;
};

HttpAnswer Fetch(const Shared& shared, const HttpRequest& request, Slot& slot) {
  HttpAnswer a;
  a.id = request.id;
  auto fail = [&a](DWORD error) {
    a.failure = FailureOf(error);
    return a;
  };
  std::wstring url = Widen(request.url);
  if (const size_t hash = url.find(L'#'); hash != std::wstring::npos) url.resize(hash);
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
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
  Handle connection(WinHttpConnect(shared.session.h, host.c_str(), parts.nPort, 0));
  if (connection.h == nullptr) return fail(GetLastError());
  const HINTERNET r = WinHttpOpenRequest(
      connection.h, request.method == HttpMethod::kHead ? L"HEAD" : L"GET", path.c_str(),
      nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
      parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
  if (r == nullptr) return fail(GetLastError());
  SlotHandle owner(slot);
  if (!owner.Set(r)) return fail(ERROR_WINHTTP_TIMEOUT);
  const HttpSettings& settings = shared.settings;
  const int connect = static_cast<int>(settings.connect_timeout_ms);
  DWORD whole = static_cast<DWORD>(settings.timeout_ms);
  WinHttpSetTimeouts(r, connect, connect, static_cast<int>(whole), static_cast<int>(whole));
  WinHttpSetOption(r, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &whole, sizeof whole);
  DWORD off = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS |
              WINHTTP_DISABLE_AUTHENTICATION;
  WinHttpSetOption(r, WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off);
  DWORD most_header = static_cast<DWORD>(settings.max_header);
  WinHttpSetOption(r, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &most_header,
                   sizeof most_header);
  if (!WinHttpSendRequest(r, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                          0, 0) ||
      !Alive(slot) || !WinHttpReceiveResponse(r, nullptr)) {
    const DWORD error = Alive(slot) ? GetLastError() : ERROR_WINHTTP_TIMEOUT;
    if (error == ERROR_WINHTTP_NAME_NOT_RESOLVED) {
      a.failure = Unresolved(host);
      return a;
    }
    return fail(error);
  }
  {
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.abandoned) return fail(ERROR_WINHTTP_TIMEOUT);
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(r, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX) ||
        status < 100 || status > 999) {
      a.failure = HttpFailure::kMalformed;
      return a;
    }
    a.status = static_cast<int>(status);
    a.location = Header(r, L"Location");
    a.retry_after = Header(r, L"Retry-After");
  }
  if (request.method == HttpMethod::kGet) {
    // Read up to the bound, then drop the rest with the connection. A body
    // cut short leaves the answer as it stands: its status came whole.
    char block[16 * 1024];
    size_t total = 0;
    while (total < settings.max_body && Alive(slot)) {
      DWORD n = 0;
      if (!WinHttpReadData(r, block, sizeof block, &n) || n == 0) break;
      total += n;
    }
  }
  return a;
}

class WinHttpClient : public HttpClient {
 public:
  explicit WinHttpClient(const HttpSettings& settings)
      : shared_(std::make_shared<Shared>()) {
    if (!settings.ca_file.empty()) {
      throw std::runtime_error(
          "a certificate file cannot be given on Windows: the system's "
          "certificates are used");
    }
    shared_->settings = settings;
    // The resolver is asked again where WinHTTP cannot resolve a name.
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
      throw std::runtime_error("cannot set up Windows Sockets");
    }
    const std::wstring agent = Widen(settings.user_agent);
    HINTERNET& session = shared_->session.h;
    session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (session == nullptr) {  // before Windows 8.1
      session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                            WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (session == nullptr) {
      const DWORD error = GetLastError();
      WSACleanup();
      throw std::runtime_error("cannot set up WinHTTP: " + SystemMessage(error));
    }
    const int connect = static_cast<int>(settings.connect_timeout_ms);
    const int whole = static_cast<int>(settings.timeout_ms);
    WinHttpSetTimeouts(session, connect, connect, whole, whole);
  }

  ~WinHttpClient() override {
    // A request still running is cut short; one given up on already may
    // never end, and is left to itself.
    for (auto& [key, r] : running_) {
      Abandon(*r.slot);
      if (r.given_up) {
        r.thread.detach();
      } else {
        r.thread.join();
      }
    }
    WSACleanup();
  }

  void Start(const HttpRequest& request) override {
    const unsigned long key = next_key_++;
    Running& r = running_[key];
    r.slot = std::make_shared<Slot>();
    r.id = request.id;
    // WinHTTP's own timeouts end a request first; this catches what they
    // miss (wine's, for headers that never end).
    r.deadline = NowMs() + shared_->settings.timeout_ms + 2000;
    r.thread = std::thread([shared = shared_, request, key, slot = r.slot] {
      HttpAnswer answer = Fetch(*shared, request, *slot);
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->done.push_back({key, std::move(answer)});
      shared->ready.notify_one();
    });
  }

  void Wait(long max_wait_ms, std::vector<HttpAnswer>* answers) override {
    std::deque<std::pair<unsigned long, HttpAnswer>> done;
    {
      std::unique_lock<std::mutex> lock(shared_->mutex);
      shared_->ready.wait_for(lock, std::chrono::milliseconds(max_wait_ms),
                              [this] { return !shared_->done.empty(); });
      done.swap(shared_->done);
    }
    for (auto& [key, answer] : done) {
      const auto it = running_.find(key);
      it->second.thread.join();
      // A request given up on has had its answer already.
      if (!it->second.given_up) answers->push_back(std::move(answer));
      running_.erase(it);
    }
    const long long now = NowMs();
    for (auto& [key, r] : running_) {
      if (r.given_up || now < r.deadline) continue;
      r.given_up = true;
      Abandon(*r.slot);
      HttpAnswer timeout;
      timeout.id = r.id;
      timeout.failure = HttpFailure::kTimeout;
      answers->push_back(timeout);
    }
  }

  long long NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  struct Running {
    std::thread thread;
    std::shared_ptr<Slot> slot;
    size_t id = 0;
    long long deadline = 0;
    bool given_up = false;
  };

  std::shared_ptr<Shared> shared_;
  std::map<unsigned long, Running> running_;  // touched by Start/Wait only
  unsigned long next_key_ = 0;
};

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient(const HttpSettings& settings) {
  return std::make_unique<WinHttpClient>(settings);
}

}  // namespace favorites
