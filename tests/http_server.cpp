/*
 * Turns the tab-separated files of the scripted test server into URLs and counters for the tests.
 * ReadInfo fills the port members first, and the URL methods build on them. Statistics take two
 * steps: a request to a control path through the system's HTTP client, then a read of the file
 * beside the information file, so both need the ports that ReadInfo took in.
 */
#include "http_server.h"

#include <sstream>
#include <stdexcept>

#include "http_client.h"
#include "testing.h"

namespace pindrel_testing {

void TestHttpServer::ReadInfo(const std::string& info_file) {
  info_file_ = info_file;
  std::istringstream in(ReadFile(info_file));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, a, b;
    std::getline(fields, kind, '\t');
    std::getline(fields, a, '\t');
    std::getline(fields, b, '\t');
    if (kind == "host") {
      ports_[std::stoi(a.substr(a.rfind('.') + 1))] = std::stoi(b);
    } else if (kind == "tls") {
      tls_port_ = std::stoi(a);
    } else if (kind == "closed") {
      closed_port_ = std::stoi(a);
    }
  }
  // At least one host line is required; without it the reason lands in missing_, and the tests
  // skip themselves.
  if (ports_.empty()) missing_ = "the test server wrote no ports to " + info_file;
}

std::string TestHttpServer::Url(const std::string& path, int host) const {
  const auto it = ports_.find(host);
  if (it == ports_.end()) throw std::logic_error("no such test host");
  return "http://127.0.0." + std::to_string(host) + ":" + std::to_string(it->second) + path;
}

std::string TestHttpServer::TlsUrl(const std::string& path) const {
  if (tls_port_ == 0) return "";
  return "https://127.0.0.1:" + std::to_string(tls_port_) + path;
}

std::string TestHttpServer::ClosedUrl() const {
  return "http://127.0.0.1:" + std::to_string(closed_port_) + "/closed";
}

// Waits in slices of 500 ms, 10 seconds in all, and throws on no answer or a status other than
// 200. A caller that gets past it knows the server has answered.
void TestHttpServer::Get(const std::string& path) const {
  favorites::HttpSettings settings;
  settings.timeout_ms = 10000;
  settings.user_agent = "pindrel-test";
  auto client = favorites::MakeHttpClient(settings);
  favorites::HttpRequest request;
  request.method = favorites::HttpMethod::kGet;
  request.url = Url(path);
  client->Start(request);
  std::vector<favorites::HttpAnswer> answers;
  const long long end = client->NowMs() + 10000;
  while (answers.empty() && client->NowMs() < end) client->Wait(500, &answers);
  if (answers.empty() || answers[0].status != 200) {
    throw std::runtime_error("the test server does not answer " + path);
  }
}

ServerStats TestHttpServer::Stats() const {
  // Must come before the file is read, so that the counters are those the server has at this
  // request.
  Get("/_stats");
  ServerStats stats;
  std::istringstream in(ReadFile(info_file_ + ".stats"));
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    // The field count is checked along with the kind, before the later fields are used:
    // "requests", "GET", "/a", "3" gives requests["GET /a"] = 3.
    if (f[0] == "requests" && f.size() == 4) {
      stats.requests[f[1] + " " + f[2]] = std::stoi(f[3]);
    } else if (f[0] == "most_running" && f.size() == 3) {
      stats.most_running[f[1]] = std::stoi(f[2]);
    } else if (f[0] == "endless_bytes" && f.size() == 2) {
      stats.endless_bytes = std::stoll(f[1]);
    } else if (f[0] == "user_agent" && f.size() == 2) {
      stats.user_agents.push_back(f[1]);
    }
  }
  return stats;
}

void TestHttpServer::ResetStats() const { Get("/_reset"); }

}  // namespace pindrel_testing
