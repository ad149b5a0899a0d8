#include "link_check.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "ascii.h"
#include "civil_time.h"
#include "url.h"
#include "web_url.h"

namespace favorites {
namespace {

// `path` without a final file name that servers give a folder's own page
// ("/docs/index.html" is "/docs/"), compared in any case.
std::string_view WithoutIndexFile(std::string_view path) {
  static constexpr std::string_view kIndexFiles[] = {
      "index.html", "index.htm", "index.php", "index.shtml",
      "default.htm", "default.html", "default.asp", "default.aspx"};
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return path;
  const std::string_view name = path.substr(slash + 1);
  for (const std::string_view index : kIndexFiles) {
    if (EqualsIgnoringAsciiCase(name, index)) return path.substr(0, slash + 1);
  }
  return path;
}

// A first path segment that names a language: "en", "de", "en-us",
// "pt_BR", "zh-hans".
bool IsLanguageSegment(std::string_view s) {
  auto letters = [](std::string_view t, size_t low, size_t high) {
    if (t.size() < low || t.size() > high) return false;
    for (const char c : t) {
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
  };
  const size_t dash = s.find_first_of("-_");
  if (dash == std::string_view::npos) return letters(s, 2, 2);
  return letters(s.substr(0, dash), 2, 2) && letters(s.substr(dash + 1), 2, 4);
}

// A site's start page, with no query: "/", its index or home file
// ("/index.php", "/home.html"), or the same under a language's folder
// ("/en/", "/de/index.html").
bool IsRootPath(const UrlParts& p) {
  if (p.has_query) return false;
  std::string_view path = WithoutIndexFile(p.path);
  const size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) {
    const std::string_view name = path.substr(slash + 1);
    for (const std::string_view home : {"home.html", "home.htm", "home.php", "home.asp",
                                        "home.aspx"}) {
      if (EqualsIgnoringAsciiCase(name, home)) path = path.substr(0, slash + 1);
    }
  }
  if (path.empty() || path == "/") return true;
  // "/LANG/" or "/LANG"
  std::string_view segment = path.substr(1);
  if (!segment.empty() && segment.back() == '/') segment.remove_suffix(1);
  return path.front() == '/' && segment.find('/') == std::string_view::npos &&
         IsLanguageSegment(segment);
}

std::string_view WithoutWww(std::string_view host) {
  return host.substr(0, 4) == "www." ? host.substr(4) : host;
}

std::string_view WithoutFinalSlash(std::string_view path) {
  return !path.empty() && path.back() == '/' ? path.substr(0, path.size() - 1)
                                              : path;
}

// The port as written, or "" where it is the scheme's default.
std::string_view PortOf(const UrlParts& p) {
  if ((p.scheme == "http" && p.port == "80") ||
      (p.scheme == "https" && p.port == "443")) {
    return "";
  }
  return p.port;
}

// What an offline machine gives: a failure of one of these classes says
// nothing about the link.
bool OfflineKind(HttpFailure f) {
  return f == HttpFailure::kNoHost || f == HttpFailure::kUnreachable ||
         f == HttpFailure::kTimeout || f == HttpFailure::kProxy;
}

// "Sun, 06 Nov 1994 08:49:37 GMT" (IMF-fixdate), in seconds since 1970.
std::optional<long long> ParseHttpDate(std::string_view v) {
  static constexpr std::string_view kMonths[] = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun",
      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (v.size() != 29 || v.substr(3, 2) != ", " || v.substr(25) != " GMT") {
    return std::nullopt;
  }
  auto number = [&](size_t at, size_t len) -> long long {
    long long n = 0;
    for (size_t i = at; i < at + len; ++i) {
      if (v[i] < '0' || v[i] > '9') return -1;
      n = n * 10 + (v[i] - '0');
    }
    return n;
  };
  const long long day = number(5, 2), year = number(12, 4);
  const long long hh = number(17, 2), mm = number(20, 2), ss = number(23, 2);
  const auto month = std::find(std::begin(kMonths), std::end(kMonths), v.substr(8, 3));
  if (day < 1 || day > 31 || year < 0 || hh < 0 || hh > 23 || mm < 0 ||
      mm > 59 || ss < 0 || ss > 60 || month == std::end(kMonths)) {
    return std::nullopt;
  }
  CivilTime t;
  t.year = year;
  t.month = static_cast<int>(month - std::begin(kMonths)) + 1;
  t.day = static_cast<int>(day);
  t.hour = static_cast<int>(hh);
  t.minute = static_cast<int>(mm);
  t.second = static_cast<int>(ss);
  return SecondsFromCivil(t);
}

}  // namespace

LinkClass ClassifySuccess(std::string_view url, std::string_view final_url,
                          int hops, bool moved) {
  const std::optional<UrlParts> from = ParseUrl(url);
  const std::optional<UrlParts> to = ParseUrl(final_url);
  if (hops > 0 && from && to && !IsRootPath(*from) && IsRootPath(*to)) {
    return LinkClass::kHome;
  }
  return moved ? LinkClass::kMoved : LinkClass::kOk;
}

bool KeepsPage(std::string_view from_url, std::string_view to_url) {
  const std::optional<UrlParts> from = ParseUrl(from_url);
  const std::optional<UrlParts> to = ParseUrl(to_url);
  if (!from || !to) return false;
  if (from->scheme != to->scheme &&
      !(from->scheme == "http" && to->scheme == "https")) {
    return false;
  }
  return WithoutWww(from->host) == WithoutWww(to->host) &&
         PortOf(*from) == PortOf(*to) && from->userinfo == to->userinfo &&
         WithoutFinalSlash(WithoutIndexFile(from->path)) ==
             WithoutFinalSlash(WithoutIndexFile(to->path)) &&
         from->has_query == to->has_query && from->query == to->query;
}

std::optional<long long> RetryAfterMs(std::string_view value,
                                      long long now_seconds) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
    value.remove_prefix(1);
  }
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
    value.remove_suffix(1);
  }
  if (value.empty()) return std::nullopt;
  if (value.find_first_not_of("0123456789") == std::string_view::npos) {
    if (value.size() > 9) return 999999999000LL;  // far beyond any cap
    long long seconds = 0;
    for (char c : value) seconds = seconds * 10 + (c - '0');
    return seconds * 1000;
  }
  const std::optional<long long> at = ParseHttpDate(value);
  if (!at) return std::nullopt;
  return std::max(0LL, *at - now_seconds) * 1000;
}

void LinkCheck::Add(std::string_view url) {
  std::string problem;
  const std::optional<WebUrl> web = MakeWebUrl(url, &problem);
  std::string key = web ? std::string(web->WithoutFragment()) : std::string(url);
  if (index_.count(key) != 0) return;
  index_.emplace(key, entries_.size());
  Entry& e = entries_.emplace_back();
  e.url = std::move(key);
  if (web && IsHttpUrl(e.url)) {
    e.web = true;
    ++web_links_;
  } else if (!web && IsHttpUrl(url)) {
    // A web link that no browser could follow is broken as written.
    e.done = true;
    e.told = true;
    e.result.link_class = LinkClass::kError;
    e.result.reason = OneLineReason("not a valid URL: " + problem);
  } else {
    e.done = true;  // kSkipped
    e.told = true;
  }
}

void LinkCheck::Reuse(std::string_view url, const LinkResult& result) {
  const auto it = index_.find(CheckKey(url));
  if (it == index_.end()) return;
  Entry& e = entries_[it->second];
  if (!e.web) return;  // a skipped or invalid URL stays as it is
  e.result = result;
  e.done = true;
  e.told = true;
}

const LinkResult* LinkCheck::Find(std::string_view url) const {
  const auto it = index_.find(CheckKey(url));
  if (it == index_.end() || !entries_[it->second].done) return nullptr;
  return &entries_[it->second].result;
}

const LinkResult* LinkCheck::Told(std::string_view url) const {
  const auto it = index_.find(CheckKey(url));
  if (it == index_.end() || !entries_[it->second].told) return nullptr;
  return &entries_[it->second].result;
}

size_t LinkCheck::unchecked() const {
  size_t n = 0;
  for (const Entry& e : entries_) n += e.done ? 0 : 1;
  return n;
}

void LinkCheck::Run(HttpClient& client, CheckObserver* observer) {
  observer_ = observer;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].done) continue;
    ++unfinished_;
    ++fetched_;
  }
  per_host_ = std::max(1, settings_.per_host);
  // Every URL to fetch waits in line from the start; a probe holds little
  // until it runs.
  probes_.resize(entries_.size());
  for (size_t e = 0; e < entries_.size(); ++e) {
    if (entries_[e].done) continue;
    Probe& probe = probes_[e];
    probe.entry = e;
    probe.current = entries_[e].url;
    probe.host = ParseUrl(probe.current)->host;
    QueueProbe(e, false);
  }
  const size_t jobs = static_cast<size_t>(std::max(1, settings_.jobs));
  std::vector<HttpAnswer> answers;
  while (unfinished_ > 0) {
    if (observer_ != nullptr && observer_->StopRequested()) {
      stopped_ = true;
      break;
    }
    const long long now = client.NowMs();
    while (!delayed_.empty() && delayed_.top().at <= now) {
      QueueProbe(delayed_.top().probe, false);
      delayed_.pop();
    }
    while (static_cast<size_t>(in_flight_) < jobs && !startable_.empty()) {
      const std::string host = std::prev(startable_.end())->second;
      UnmarkStartable(host);
      Host& h = hosts_[host];
      const size_t p = h.ready.front();
      h.ready.pop_front();
      ++h.running;
      MarkStartable(host);
      Start(client, p);
    }
    long wait = 1000;
    if (!delayed_.empty()) {
      wait = static_cast<long>(std::clamp(delayed_.top().at - now, 0LL, 1000LL));
    }
    answers.clear();
    client.Wait(wait, &answers);
    const long long after = client.NowMs();
    for (const HttpAnswer& a : answers) {
      --in_flight_;
      const std::string host = probes_[a.id].host;
      UnmarkStartable(host);
      const auto it = hosts_.find(host);
      --it->second.running;
      if (it->second.running == 0 && it->second.ready.empty()) {
        hosts_.erase(it);
      } else {
        MarkStartable(host);
      }
      ++answers_;
      TakeAnswer(a, after);
    }
    if (observer_ != nullptr && !answers.empty()) observer_->Answered(answers_);
  }
  probes_ = {};
  hosts_ = {};
  startable_ = {};
  delayed_ = {};
  held_ = {};
  in_flight_ = 0;
  unfinished_ = 0;
}

void LinkCheck::UnmarkStartable(const std::string& host) {
  const auto it = hosts_.find(host);
  if (it == hosts_.end()) return;
  const Host& h = it->second;
  if (!h.ready.empty() && h.running < per_host_) startable_.erase({h.ready.size(), host});
}

void LinkCheck::MarkStartable(const std::string& host) {
  const Host& h = hosts_[host];
  if (!h.ready.empty() && h.running < per_host_) startable_.insert({h.ready.size(), host});
}

void LinkCheck::QueueProbe(size_t probe, bool front) {
  const std::string& host = probes_[probe].host;
  UnmarkStartable(host);
  Host& h = hosts_[host];
  if (front) {
    h.ready.push_front(probe);
  } else {
    h.ready.push_back(probe);
  }
  MarkStartable(host);
}

void LinkCheck::Start(HttpClient& client, size_t p) {
  ++in_flight_;
  HttpRequest request;
  request.id = p;
  request.method = probes_[p].method;
  request.url = probes_[p].current;
  client.Start(request);
}

void LinkCheck::TakeAnswer(const HttpAnswer& a, long long now) {
  const size_t p = a.id;
  Probe& probe = probes_[p];
  if (a.public_peer) public_seen_ = true;
  if (a.failure != HttpFailure::kNone) {
    if (!OfflineKind(a.failure)) network_seen_ = true;
    switch (a.failure) {
      case HttpFailure::kNoHost: return Finish(p, LinkClass::kNoHost, 0, a.reason);
      case HttpFailure::kUnreachable: return Finish(p, LinkClass::kUnreachable, 0, a.reason);
      case HttpFailure::kTls: return Finish(p, LinkClass::kTls, 0, a.reason);
      case HttpFailure::kProxy:
        if (!proxy_unreachable_) {
          proxy_unreachable_ = true;
          proxy_ = a.proxy;
          proxy_error_ = a.proxy_error;
        }
        return Finish(p, LinkClass::kUnreachable, 0, a.proxy_error, false);
      case HttpFailure::kMalformed:
      case HttpFailure::kDropped:
        // A server may break on HEAD alone. Asking again with GET is the
        // one retry a dropped connection gets.
        if (probe.method == HttpMethod::kHead) {
          probe.method = HttpMethod::kGet;
          probe.retried = true;
          return QueueProbe(p, true);
        }
        if (a.failure == HttpFailure::kDropped && !probe.retried) {
          return Retry(p, now + settings_.retry_pause_ms);
        }
        return Finish(p, LinkClass::kError, 0, a.reason);
      case HttpFailure::kTimeout:
        // A HEAD left unanswered is asked again with GET after the pause,
        // as its one retry.
        if (!probe.retried) {
          probe.method = HttpMethod::kGet;
          return Retry(p, now + settings_.retry_pause_ms);
        }
        return Finish(p, LinkClass::kTimeout, 0, a.reason);
      case HttpFailure::kNone: break;
    }
    return;
  }
  network_seen_ = true;
  const int s = a.status;
  // Some servers answer HEAD wrongly (404, 405, 500, ...) and GET rightly:
  // no failing status counts until GET has said it too.
  if (probe.method == HttpMethod::kHead && s >= 400) {
    probe.method = HttpMethod::kGet;
    return QueueProbe(p, true);
  }
  if (s >= 200 && s <= 299) {
    const Entry& e = entries_[probe.entry];
    return Finish(p, ClassifySuccess(e.url, probe.current, probe.hops, probe.moved), s);
  }
  if (s == 301 || s == 302 || s == 303 || s == 307 || s == 308) {
    return Redirect(p, s, a.location);
  }
  if ((s == 429 || s == 503) && !probe.retried && !a.retry_after.empty()) {
    const long long seconds_now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    if (const std::optional<long long> ms = RetryAfterMs(a.retry_after, seconds_now)) {
      return Retry(p, now + std::min<long long>(*ms, settings_.max_retry_after_ms));
    }
  }
  if ((s >= 500 || s == 429) && !probe.retried) {
    return Retry(p, now + settings_.retry_pause_ms);
  }
  if (s == 404 || s == 410) return Finish(p, LinkClass::kGone, s);
  if (s == 401 || s == 403 || s == 429) return Finish(p, LinkClass::kRefused, s);
  Finish(p, LinkClass::kError, s);
}

void LinkCheck::Redirect(size_t p, int status, const std::string& location) {
  Probe& probe = probes_[p];
  if (location.empty()) return Finish(p, LinkClass::kError, status, "redirect without Location");
  // The Location as a browser follows it: resolved, then made a URL by the
  // same rules as a link (a raw space is "%20"); its fragment is not fetched.
  // In an http or https URL a "\" is a "/", as browsers read it, also where
  // it makes a Location a path from the root or a host ("\\host/x").
  std::string reference = location;
  for (char& c : reference) {
    if (c == '?' || c == '#') break;
    if (c == '\\') c = '/';
  }
  const std::string resolved = ResolveUrl(probe.current, reference);
  std::string problem;
  const std::optional<WebUrl> web = MakeWebUrl(resolved, &problem);
  if (!web) {
    probe.current = resolved;
    ++probe.hops;
    return Finish(p, LinkClass::kError, status, "a redirect to an invalid URL: " + problem);
  }
  const std::string target(web->WithoutFragment());
  // Never anything but http: and https:, and never the same URL twice.
  const char* refusal = nullptr;
  if (!IsHttpUrl(target)) {
    refusal = "redirect to a non-web URL";
  } else if (target == entries_[probe.entry].url ||
             std::find(probe.seen.begin(), probe.seen.end(), target) != probe.seen.end()) {
    refusal = "redirect loop";
  } else if (probe.hops >= settings_.max_redirects) {
    refusal = "too many redirects";
  }
  if (refusal != nullptr) {
    probe.current = target;
    ++probe.hops;
    return Finish(p, LinkClass::kError, status, refusal);
  }
  if ((status == 301 || status == 308) && !KeepsPage(probe.current, target)) {
    probe.moved = true;
  }
  ++probe.hops;
  probe.current = target;
  probe.seen.push_back(target);
  probe.host = ParseUrl(target)->host;
  probe.method = HttpMethod::kHead;
  QueueProbe(p, true);
}

void LinkCheck::Retry(size_t p, long long at) {
  probes_[p].retried = true;
  delayed_.push({at, p});
}

void LinkCheck::Finish(size_t p, LinkClass link_class, int status, std::string_view reason,
                       bool tell) {
  Probe& probe = probes_[p];
  Entry& e = entries_[probe.entry];
  e.done = true;
  e.result.link_class = link_class;
  e.result.status = status;
  e.result.final_url = probe.hops > 0 ? probe.current : std::string();
  e.result.reason = OneLineReason(reason);
  --unfinished_;
  probe.seen = {};
  probe.current = {};
  probe.host = {};
  if (tell && link_class == LinkClass::kNoHost && !public_seen_) {
    held_no_host_.push_back(probe.entry);
  } else if (tell) {
    held_.push_back(probe.entry);
  }
  if (!network_seen_) return;
  for (const size_t h : held_) Report(h);
  held_ = {};
  if (!public_seen_) return;
  for (const size_t h : held_no_host_) Report(h);
  held_no_host_ = {};
}

void LinkCheck::Report(size_t entry) {
  entries_[entry].told = true;
  if (observer_ != nullptr) observer_->Checked(entries_[entry].url, entries_[entry].result);
}

}  // namespace favorites
