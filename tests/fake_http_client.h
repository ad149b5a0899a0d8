// An HttpClient that answers from a table, on a clock of its own: each
// answer comes a set time after its request, and Wait() moves the clock on
// instead of sleeping. Logs every request and counts what was in flight.
#ifndef PINDREL_TESTS_FAKE_HTTP_CLIENT_H_
#define PINDREL_TESTS_FAKE_HTTP_CLIENT_H_

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "http_client.h"
#include "url.h"

namespace pindrel_testing {

class FakeHttpClient : public favorites::HttpClient {
 public:
  // One scripted answer.
  struct Reply {
    int status = 200;
    favorites::HttpFailure failure = favorites::HttpFailure::kNone;
    std::string location;
    std::string retry_after;
    // The peer that answers has a public address: an HTTP answer or a
    // failure past the connection (kTls, kDropped, kMalformed) says so.
    bool public_peer = true;
    std::string reason;  // with a failure
  };
  static Reply Status(int status, std::string location = "",
                      std::string retry_after = "") {
    return Reply{status, favorites::HttpFailure::kNone, std::move(location),
                 std::move(retry_after), true, ""};
  }
  static Reply Fail(favorites::HttpFailure failure, std::string reason = "scripted failure") {
    return Reply{0, failure, "", "", true, std::move(reason)};
  }
  // `reply` from a peer at a local address (loopback, private, ...).
  static Reply Local(Reply reply) {
    reply.public_peer = false;
    return reply;
  }

  // Answers to `url`, one per request in turn, the last one repeated. A key
  // "HEAD url" or "GET url" answers that method alone and comes first. A
  // URL without answers gets 200.
  std::map<std::string, std::vector<Reply>> table;
  long latency_ms = 10;  // from a request to its answer

  // What happened.
  std::vector<std::string> log;  // "HEAD url", "GET url"
  int most_in_flight = 0;
  std::map<std::string, int> most_on_host;

  void Start(const favorites::HttpRequest& request) override {
    const std::string method =
        request.method == favorites::HttpMethod::kHead ? "HEAD" : "GET";
    log.push_back(method + " " + request.url);
    Pending p;
    p.at = now_ + latency_ms;
    p.host = favorites::ParseUrl(request.url)->host;
    p.answer.id = request.id;
    const Reply reply = Next(method + " " + request.url, request.url);
    p.answer.status = reply.status;
    p.answer.failure = reply.failure;
    p.answer.location = reply.location;
    p.answer.retry_after = reply.retry_after;
    p.answer.reason = reply.reason;
    if (reply.failure != favorites::HttpFailure::kNone) p.answer.status = 0;
    using F = favorites::HttpFailure;
    p.answer.public_peer = reply.public_peer && reply.failure != F::kNoHost &&
                           reply.failure != F::kUnreachable &&
                           reply.failure != F::kTimeout && reply.failure != F::kProxy;
    if (reply.failure == F::kProxy) {
      p.answer.proxy = "http://proxy.test:3128";
      p.answer.proxy_error = "Connection refused";
    }
    pending_.push_back(p);
    most_in_flight = std::max(most_in_flight, static_cast<int>(pending_.size()));
    int& on_host = on_host_[p.host];
    ++on_host;
    most_on_host[p.host] = std::max(most_on_host[p.host], on_host);
  }

  void Wait(long max_wait_ms, std::vector<favorites::HttpAnswer>* answers) override {
    long long next = now_ + max_wait_ms;
    for (const Pending& p : pending_) next = std::min(next, p.at);
    now_ = std::max(now_, next);
    for (size_t i = 0; i < pending_.size();) {
      if (pending_[i].at <= now_) {
        answers->push_back(pending_[i].answer);
        --on_host_[pending_[i].host];
        pending_.erase(pending_.begin() + static_cast<long>(i));
      } else {
        ++i;
      }
    }
  }

  long long NowMs() override { return now_; }

 private:
  struct Pending {
    long long at;
    std::string host;
    favorites::HttpAnswer answer;
  };

  Reply Next(const std::string& method_key, const std::string& url) {
    for (const std::string& key : {method_key, url}) {
      const auto it = table.find(key);
      if (it == table.end() || it->second.empty()) continue;
      size_t& used = used_[key];
      const Reply r = it->second[std::min(used, it->second.size() - 1)];
      ++used;
      return r;
    }
    return Reply{};
  }

  long long now_ = 0;
  std::vector<Pending> pending_;
  std::map<std::string, int> on_host_;
  std::map<std::string, size_t> used_;
};

}  // namespace pindrel_testing

#endif  // PINDREL_TESTS_FAKE_HTTP_CLIENT_H_
