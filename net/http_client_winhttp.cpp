// The HTTP client over WinHTTP, the system's own. Each request runs
// WinHTTP's synchronous calls on a worker thread of its own, which opens and
// closes every handle of that request and posts its answer to a queue that
// Wait() reads; the client's thread opens and closes the session alone. No
// thread ever closes a handle that another opened: a request that outlives
// its deadline is only flagged as given up, and its worker drops out at its
// next step and closes its own handles. Redirects, cookies and automatic
// logon are switched off per request; the proxy is the system's.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "http_client.h"
#include "ip_address.h"
#include "win32_text.h"

#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif

namespace favorites {
namespace {

// One open WinHTTP handle (a connection or a request), closed when this
// goes. It lives and dies on the thread that opened the handle, so that
// thread alone closes it.
class InternetHandle {
 public:
  InternetHandle() = default;
  ~InternetHandle() {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;

  // Takes `handle` (which may be null: nothing opened), closing any held.
  void Adopt(HINTERNET handle) {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
    handle_ = handle;
  }
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_ = nullptr;
};

// The failure that a WinHTTP (or Windows Sockets) error code stands for;
// kMalformed for codes not known here.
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

// The words for a WinHTTP (or Windows Sockets) error code: WinHTTP's own
// messages, which live in winhttp.dll, else the system's, else the words
// of a table here (wine has none for the socket errors it passes on), else
// "error N".
std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
          FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      GetModuleHandleW(L"winhttp.dll"), error, 0, reinterpret_cast<wchar_t*>(&text), 0,
      nullptr);
  std::wstring message(text != nullptr ? text : L"", n);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  if (!message.empty()) return Narrow(message);
  static const struct {
    DWORD code;
    const char* text;
  } kNames[] = {
      {ERROR_WINHTTP_TIMEOUT, "The operation timed out"},
      {ERROR_WINHTTP_NAME_NOT_RESOLVED, "The server name or address could not be resolved"},
      {ERROR_WINHTTP_CANNOT_CONNECT, "A connection with the server could not be established"},
      {ERROR_WINHTTP_CONNECTION_ERROR, "The connection with the server was reset or terminated"},
      {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, "The server response could not be parsed"},
      {ERROR_WINHTTP_HEADER_SIZE_OVERFLOW, "The headers of the answer are too long"},
      {ERROR_WINHTTP_INVALID_URL, "The URL is invalid"},
      {ERROR_WINHTTP_UNRECOGNIZED_SCHEME, "The URL scheme could not be recognized"},
      {ERROR_WINHTTP_SECURE_FAILURE, "A security error occurred"},
      {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, "An error occurred in the secure channel support"},
      {ERROR_WINHTTP_SECURE_INVALID_CA, "The certificate was issued by an untrusted authority"},
      {ERROR_WINHTTP_SECURE_CERT_CN_INVALID, "The certificate's name does not match the host"},
      {ERROR_WINHTTP_SECURE_CERT_DATE_INVALID, "The certificate has expired or is not yet valid"},
      {ERROR_WINHTTP_SECURE_INVALID_CERT, "The certificate is invalid"},
      {ERROR_WINHTTP_SECURE_CERT_REVOKED, "The certificate has been revoked"},
      {ERROR_WINHTTP_SECURE_CERT_REV_FAILED, "The certificate's revocation could not be checked"},
      {ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE, "The certificate is not valid for this use"},
      {ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED, "The server asks for a client certificate"},
      // The socket errors that wine passes on (see FailureOf).
      {WSAETIMEDOUT, "Connection timed out"},
      {WSAECONNREFUSED, "Connection refused"},
      {WSAECONNRESET, "Connection reset by peer"},
      {WSAECONNABORTED, "Connection aborted"},
      {WSAENETUNREACH, "Network is unreachable"},
      {WSAEHOSTUNREACH, "No route to host"},
      {WSAHOST_NOT_FOUND, "Host not found"},
  };
  for (const auto& name : kNames) {
    if (name.code == error) return name.text;
  }
  return "error " + std::to_string(error);
}

// The failure that `error` stands for, its words put in `*reason`.
HttpFailure Failed(DWORD error, std::string* reason) {
  *reason = ErrorText(error);
  return FailureOf(error);
}

// The failure of a request that WinHTTP could not resolve. WinHTTP says
// alike that a name does not exist and that the resolver gave no answer;
// asked again here, only a resolver that says the name does not exist makes
// it kNoHost, one that fails to answer makes it kTimeout. Blocks for as long
// as the resolver takes: called on the request's worker thread only.
// `*reason` gets the resolver's words when it failed to answer.
HttpFailure ResolveFailure(const std::wstring& host, std::string* reason) {
  ADDRINFOW hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  ADDRINFOW* found = nullptr;
  const int error = GetAddrInfoW(host.c_str(), nullptr, &hints, &found);
  if (found != nullptr) FreeAddrInfoW(found);
  if (error == WSAHOST_NOT_FOUND || error == WSANO_DATA) return HttpFailure::kNoHost;
  if (error != 0) *reason = ErrorText(static_cast<DWORD>(error));
  return HttpFailure::kTimeout;
}

// The value of the answer's header `name` as sent, or "" where it has none.
std::string HeaderValue(HINTERNET request, const wchar_t* name) {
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

// What the client's thread and one worker share about the worker's request:
// whether the client still wants its answer. The client's thread raises the
// flag (when the deadline passes, or when the client goes); the worker reads
// it between its calls. No handle passes through it.
struct WorkerTicket {
  std::atomic<bool> given_up{false};
};

// False once the client has given the request up: its worker then makes no
// further call, and its answer is thrown away. Any thread.
bool StillWanted(const WorkerTicket& ticket) { return !ticket.given_up.load(); }

// One request's connection and request handles. A worker makes them, uses
// them and lets them go on its own thread; the request handle is closed
// before the connection (members go in reverse order).
struct RequestHandles {
  std::wstring host;  // as the URL writes it, for ResolveFailure
  InternetHandle connection;
  InternetHandle request;
};

// Opens the connection and the request for `request.url` on `session`, with
// the bounds of `settings` set on it. Returns kNone, or why it could not (a
// URL WinHTTP does not take is kMalformed), with WinHTTP's words in
// `*reason`. Worker thread.
HttpFailure OpenRequest(HINTERNET session, const HttpSettings& settings,
                        const HttpRequest& request, RequestHandles* handles,
                        std::string* reason) {
  std::wstring url = Widen(request.url);
  if (const size_t hash = url.find(L'#'); hash != std::wstring::npos) url.resize(hash);
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
    return Failed(GetLastError(), reason);
  }
  handles->host.assign(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";
  handles->connection.Adopt(WinHttpConnect(session, handles->host.c_str(), parts.nPort, 0));
  if (handles->connection.get() == nullptr) return Failed(GetLastError(), reason);
  handles->request.Adopt(WinHttpOpenRequest(
      handles->connection.get(), request.method == HttpMethod::kHead ? L"HEAD" : L"GET",
      path.c_str(), nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
      parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  const HINTERNET r = handles->request.get();
  if (r == nullptr) return Failed(GetLastError(), reason);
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
  return HttpFailure::kNone;
}

// Sends the opened request and waits for the answer's headers. Returns
// kNone, or why no answer came, with its words in `*reason`; kTimeout for
// a request given up meanwhile. Worker thread.
HttpFailure SendRequest(const RequestHandles& handles, const WorkerTicket& ticket,
                        std::string* reason) {
  const HINTERNET r = handles.request.get();
  DWORD error = 0;
  if (!WinHttpSendRequest(r, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                          0)) {
    error = GetLastError();
  } else if (!StillWanted(ticket)) {
    return HttpFailure::kTimeout;
  } else if (!WinHttpReceiveResponse(r, nullptr)) {
    error = GetLastError();
  } else {
    return HttpFailure::kNone;
  }
  if (!StillWanted(ticket)) return HttpFailure::kTimeout;
  const HttpFailure failure = Failed(error, reason);
  if (error == ERROR_WINHTTP_NAME_NOT_RESOLVED) return ResolveFailure(handles.host, reason);
  return failure;
}

// Puts the answer's status, Location and Retry-After into `*answer`.
// Returns kNone, or kMalformed for a status that is not one. Worker thread.
HttpFailure ReadStatus(HINTERNET request, HttpAnswer* answer) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                           WINHTTP_NO_HEADER_INDEX) ||
      status < 100 || status > 999) {
    answer->reason = "no HTTP status";
    return HttpFailure::kMalformed;
  }
  answer->status = static_cast<int>(status);
  answer->location = HeaderValue(request, L"Location");
  answer->retry_after = HeaderValue(request, L"Retry-After");
  return HttpFailure::kNone;
}

// Whether the peer of `request`, whose answer came, has a public address
// (see IsPublicAddress): the remote address of its connection, which is
// the proxy's where one is used. False where WinHTTP cannot tell. Worker
// thread.
bool PublicPeer(HINTERNET request) {
  WINHTTP_CONNECTION_INFO info = {};
  info.cbSize = sizeof info;
  DWORD size = sizeof info;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_CONNECTION_INFO, &info, &size)) return false;
  const SOCKADDR_STORAGE& remote = info.RemoteAddress;
  if (remote.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&remote);
    return IsPublicAddress(reinterpret_cast<const unsigned char*>(&in->sin_addr), 4);
  }
  if (remote.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&remote);
    return IsPublicAddress(reinterpret_cast<const unsigned char*>(&in6->sin6_addr), 16);
  }
  return false;
}

// Reads and drops the body up to `max_body` bytes, or until the request is
// given up; the rest goes with the connection. A body cut short leaves the
// answer as it stands: its status came whole. Worker thread.
void DrainBody(HINTERNET request, size_t max_body, const WorkerTicket& ticket) {
  char block[16 * 1024];
  size_t total = 0;
  while (total < max_body && StillWanted(ticket)) {
    DWORD n = 0;
    if (!WinHttpReadData(request, block, sizeof block, &n) || n == 0) break;
    total += n;
  }
}

// Fetches `request` over `session` and returns its answer. Every handle it
// opens is closed again before it returns, on this thread. Worker thread.
HttpAnswer Fetch(HINTERNET session, const HttpSettings& settings, const HttpRequest& request,
                 const WorkerTicket& ticket) {
  HttpAnswer answer;
  answer.id = request.id;
  RequestHandles handles;
  answer.failure = OpenRequest(session, settings, request, &handles, &answer.reason);
  if (answer.failure != HttpFailure::kNone) return answer;
  if (!StillWanted(ticket)) {
    answer.failure = HttpFailure::kTimeout;
    return answer;
  }
  answer.failure = SendRequest(handles, ticket, &answer.reason);
  if (answer.failure != HttpFailure::kNone) return answer;
  answer.failure = ReadStatus(handles.request.get(), &answer);
  if (answer.failure == HttpFailure::kNone) answer.public_peer = PublicPeer(handles.request.get());
  if (answer.failure == HttpFailure::kNone && request.method == HttpMethod::kGet) {
    DrainBody(handles.request.get(), settings.max_body, ticket);
  }
  return answer;
}

// What the client and its workers share, kept alive by whichever of them
// holds it last (each holds a shared_ptr). `settings` and `session` are set
// before the first worker starts and never change after. The session handle
// belongs to the client's thread, which opens and closes it; workers only
// open connections on it. `mutex` guards the rest.
struct ClientState {
  HttpSettings settings;
  HINTERNET session = nullptr;
  std::mutex mutex;
  std::condition_variable posted;  // a worker has posted its answer
  // Answers posted by workers, with the client's key of their request.
  std::deque<std::pair<unsigned long, HttpAnswer>> finished;
  int live_workers = 0;  // counted up by the client, down by each worker
  // The client is gone while workers still ran: the last of them to end
  // calls WSACleanup.
  bool client_gone = false;
};

// A worker thread's body: fetches `request`, posts its answer under `key`
// and ends. The last worker out after the client has gone ends Windows
// Sockets, which the client started.
void RunWorker(std::shared_ptr<ClientState> state, HttpRequest request, unsigned long key,
               std::shared_ptr<WorkerTicket> ticket) {
  HttpAnswer answer;
  answer.id = request.id;
  try {
    answer = Fetch(state->session, state->settings, request, *ticket);
  } catch (const std::bad_alloc&) {
    answer.failure = HttpFailure::kMalformed;
    answer.reason = "out of memory";
  }
  bool last_out = false;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->finished.emplace_back(key, std::move(answer));
    last_out = --state->live_workers == 0 && state->client_gone;
    state->posted.notify_all();
  }
  if (last_out) WSACleanup();
}

// The client. Start, Wait, NowMs and the destructor are called on one
// thread, the client's; each request runs on a worker thread (RunWorker).
class WinHttpClient : public HttpClient {
 public:
  // Starts Windows Sockets (for ResolveFailure) and opens the session.
  // Throws std::runtime_error when either cannot be set up.
  explicit WinHttpClient(const HttpSettings& settings)
      : state_(std::make_shared<ClientState>()) {
    if (!settings.ca_file.empty()) {
      throw std::runtime_error(
          "a certificate file cannot be given on Windows: the system's "
          "certificates are used");
    }
    state_->settings = settings;
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
      throw std::runtime_error("cannot set up Windows Sockets");
    }
    const std::wstring agent = Widen(settings.user_agent);
    HINTERNET session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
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
    state_->session = session;
  }

  // Gives up every request still running and waits for their workers until
  // the last of their deadlines; a worker that has not ended by then (or
  // that had been given up already and has not ended) is detached. With no
  // worker left, closes the session and ends Windows Sockets; otherwise the
  // session stays open, since WinHTTP forbids closing a handle while a call
  // under it runs, and the last worker out ends Windows Sockets.
  ~WinHttpClient() override {
    long long until = NowMs();
    for (auto& [key, r] : running_) {
      r.ticket->given_up = true;
      if (!r.given_up) until = std::max(until, r.deadline);
    }
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->posted.wait_for(lock, std::chrono::milliseconds(until - NowMs()), [this] {
      return std::all_of(running_.begin(), running_.end(), [this](const auto& entry) {
        return entry.second.given_up || !entry.second.worker.joinable() ||
               HasPosted(entry.first);
      });
    });
    for (auto& [key, r] : running_) {
      if (!r.worker.joinable()) continue;
      if (HasPosted(key)) {
        r.worker.join();  // ends at once: it has posted, under the lock
      } else {
        r.worker.detach();
      }
    }
    state_->client_gone = true;
    const bool no_worker_left = state_->live_workers == 0;
    lock.unlock();
    if (no_worker_left) {
      WinHttpCloseHandle(state_->session);
      WSACleanup();
    }
  }

  // Starts a worker for `request`. Where no thread can be made, the request
  // is answered kUnreachable by the next Wait().
  void Start(const HttpRequest& request) override {
    const unsigned long key = next_key_++;
    std::shared_ptr<WorkerTicket> ticket = std::make_shared<WorkerTicket>();
    RunningRequest& r = running_[key];
    r.ticket = std::move(ticket);
    r.id = request.id;
    // WinHTTP's own timeouts end a request first; this catches what they
    // miss (wine's, for headers that never end).
    r.deadline = NowMs() + state_->settings.timeout_ms + 2000;
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->live_workers;
    try {
      r.worker = std::thread(RunWorker, state_, request, key, r.ticket);
    } catch (const std::system_error&) {
      --state_->live_workers;
      HttpAnswer answer;
      answer.id = request.id;
      answer.failure = HttpFailure::kUnreachable;
      answer.reason = "no thread could be made for the request";
      state_->finished.emplace_back(key, std::move(answer));
    } catch (...) {
      --state_->live_workers;
      running_.erase(key);
      throw;
    }
  }

  void Wait(long max_wait_ms, std::vector<HttpAnswer>* answers) override {
    std::deque<std::pair<unsigned long, HttpAnswer>> finished;
    {
      std::unique_lock<std::mutex> lock(state_->mutex);
      state_->posted.wait_for(lock, std::chrono::milliseconds(max_wait_ms),
                              [this] { return !state_->finished.empty(); });
      finished.swap(state_->finished);
    }
    for (auto& [key, answer] : finished) {
      const auto it = running_.find(key);
      if (it == running_.end()) continue;
      if (it->second.worker.joinable()) it->second.worker.join();
      // A request given up on has had its answer already.
      if (!it->second.given_up) answers->push_back(std::move(answer));
      running_.erase(it);
    }
    const long long now = NowMs();
    for (auto& [key, r] : running_) {
      if (r.given_up || now < r.deadline) continue;
      r.given_up = true;
      r.ticket->given_up = true;
      HttpAnswer timeout;
      timeout.id = r.id;
      timeout.failure = HttpFailure::kTimeout;
      timeout.reason = "no answer within " +
                       std::to_string(state_->settings.timeout_ms / 1000) + " s";
      answers->push_back(timeout);
    }
  }

  long long NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

 private:
  // A request started and not yet collected by Wait(), as the client's
  // thread sees it. The client's thread owns `worker` (joins or detaches it).
  struct RunningRequest {
    std::thread worker;  // not joinable when no thread could be made
    std::shared_ptr<WorkerTicket> ticket;
    size_t id = 0;
    long long deadline = 0;
    bool given_up = false;  // answered kTimeout by the client already
  };

  // Whether the worker of `key` has posted its answer. Caller holds the
  // state's mutex.
  bool HasPosted(unsigned long key) const {
    return std::any_of(state_->finished.begin(), state_->finished.end(),
                       [key](const auto& posted) { return posted.first == key; });
  }

  std::shared_ptr<ClientState> state_;
  std::map<unsigned long, RunningRequest> running_;  // by key; client's thread only
  unsigned long next_key_ = 0;
};

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient(const HttpSettings& settings) {
  return std::make_unique<WinHttpClient>(settings);
}

}  // namespace favorites
