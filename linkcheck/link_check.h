// The link check's policy: how each distinct URL is fetched (HEAD, then GET
// wherever HEAD fails, so that no dead verdict rests on HEAD alone;
// redirects; retries; Retry-After), how many requests
// run at once and on one host, which class each result falls in, and when a
// failed run means "no network", "no internet" or "the proxy cannot be
// reached" rather than "dead links". It asks an HttpClient for answers and
// never sees a socket.
#ifndef PINDREL_LINKCHECK_LINK_CHECK_H_
#define PINDREL_LINKCHECK_LINK_CHECK_H_

#include <cstddef>
#include <deque>
#include <optional>
#include <queue>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "http_client.h"
#include "link_class.h"

namespace favorites {

struct CheckSettings {
  int jobs = 16;      // requests in flight at most
  int per_host = 2;   // of them on one host at most
  int max_redirects = 10;
  long retry_pause_ms = 1000;       // before the one retry
  long max_retry_after_ms = 30000;  // a longer Retry-After waits this long
};

// Told about each fetched URL's result as it comes. Results are held back
// while the run has seen no sign of a network (no HTTP answer, only failures
// that an offline machine gives), and come out as soon as it sees one; a run
// that ends without one tells nothing (see LinkCheck::Offline). A no-host
// result (the resolver says the name does not exist) is held until a peer
// at a public address has answered: a resolver cut off from the internet
// says that of every name; a run that ends without such an answer tells
// none of them (see LinkCheck::NoInternet). A request that could not reach
// its proxy has no result to tell (see LinkCheck::ProxyUnreachable).
class CheckObserver {
 public:
  virtual ~CheckObserver() = default;
  virtual void Checked(const std::string& url, const LinkResult& result) = 0;
  // Called after each answer: requests answered so far.
  virtual void Answered(unsigned long /*requests*/) {}
  // Asked at least once a second while the run lasts: true ends it (see
  // LinkCheck::Run).
  virtual bool StopRequested() { return false; }
};

// One check of a set of URLs. Add every URL first, then Run() once.
// Holds one entry per distinct URL, and only while a URL is being fetched
// the state of its redirects. Not thread-safe: the thread that runs it
// owns it, and its observer is called on that thread.
class LinkCheck {
 public:
  explicit LinkCheck(const CheckSettings& settings) : settings_(settings) {}

  // Adds `url` (UTF-8) to the check as the URL a browser makes of it (see
  // MakeWebUrl); a URL of the same key (CheckKey: no fragment) is not added
  // again. A URL that is not http: or https: is kSkipped at once, and one
  // that no browser would take kError with the reason, without a request.
  void Add(std::string_view url);
  // Gives `url` a result known already (from an earlier run): it is not
  // fetched. Does nothing for a URL not added, or not to be fetched.
  void Reuse(std::string_view url, const LinkResult& result);

  // Fetches every added URL that has no result yet, telling `observer` (may
  // be null) about each one fetched. When the observer asks it to stop, no
  // further request starts and Run returns at once: the requests running
  // are left to the client, and their URLs keep no result.
  void Run(HttpClient& client, CheckObserver* observer);

  // The result of `url`, once it has one; null for a URL not added.
  const LinkResult* Find(std::string_view url) const;
  // The result of `url` once it may be shown while the check runs: known
  // without a fetch (reused, skipped, invalid) or told to the observer
  // (results held back are not); null before, and for a URL not added.
  const LinkResult* Told(std::string_view url) const;
  size_t distinct() const { return entries_.size(); }
  // Distinct URLs that a check fetches (http: and https:), known or not.
  size_t web_links() const { return web_links_; }
  // URLs that Run() would fetch: added, without a result yet.
  size_t unchecked() const;
  size_t fetched() const { return fetched_; }
  // True when URLs were fetched, none got an HTTP answer, and every one
  // failed as an offline machine fails (no-host, unreachable, timeout).
  bool Offline() const { return fetched_ > 0 && !network_seen_; }
  // True when the observer stopped Run() before every URL had its result.
  bool stopped() const { return stopped_; }
  // True when the resolver said of names that they do not exist while
  // HTTP answers came from local peers only (loopback, private, link-local
  // addresses): what a machine cut off from the internet sees, so none of
  // those names was told as no-host. False when Offline().
  bool NoInternet() const { return network_seen_ && !public_seen_ && !held_no_host_.empty(); }
  // True when a request could not reach its proxy; such a request has no
  // result to tell. proxy() names the first such proxy, proxy_error() the
  // reason.
  bool ProxyUnreachable() const { return proxy_unreachable_; }
  const std::string& proxy() const { return proxy_; }
  const std::string& proxy_error() const { return proxy_error_; }

 private:
  struct Entry {
    std::string url;   // the key: the web URL without its fragment
    bool web = false;  // an http: or https: URL to fetch
    bool done = false;
    bool told = false;  // known without a fetch, or told to the observer
    LinkResult result;
  };
  // One URL being fetched: where its redirects have led so far.
  struct Probe {
    size_t entry = 0;
    std::string current;  // the URL of the next or running request
    std::string host;     // its host, for the per-host limit
    HttpMethod method = HttpMethod::kHead;
    int hops = 0;
    bool retried = false;
    bool moved = false;   // a permanent redirect changed the page
    std::vector<std::string> seen;  // the URLs redirected to, for loops
  };
  // A host's probes ready to start, and its requests running.
  struct Host {
    std::deque<size_t> ready;
    int running = 0;
  };
  struct Delayed {
    long long at;
    size_t probe;
    bool operator>(const Delayed& o) const { return at > o.at; }
  };

  void Start(HttpClient& client, size_t probe);
  void TakeAnswer(const HttpAnswer& answer, long long now);
  // Gives the probe's entry its result, with `reason` (see
  // LinkResult::reason), and tells it, or holds it until it may be told;
  // `tell` false: never told (no word on the link).
  void Finish(size_t probe, LinkClass link_class, int status, std::string_view reason = {},
              bool tell = true);
  void Redirect(size_t probe, int status, const std::string& location);
  void Retry(size_t probe, long long at);
  void Report(size_t entry);
  void QueueProbe(size_t probe, bool front);
  // Take a host off the list of those that may start a request, and put it
  // back (if it still may) after a change.
  void UnmarkStartable(const std::string& host);
  void MarkStartable(const std::string& host);

  CheckSettings settings_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> index_;
  std::vector<Probe> probes_;             // by entry, during Run()
  std::unordered_map<std::string, Host> hosts_;
  // The hosts that may start a request now, by how many probes they have
  // ready: the one with most goes first, so that no host is left with a
  // long tail at the end while the others are done.
  std::set<std::pair<size_t, std::string>> startable_;
  int per_host_ = 1;
  std::priority_queue<Delayed, std::vector<Delayed>, std::greater<>> delayed_;
  std::vector<size_t> held_;  // entries not yet told, while no network is seen
  std::vector<size_t> held_no_host_;  // no-host entries, while no public peer answered
  CheckObserver* observer_ = nullptr;
  int in_flight_ = 0;
  size_t unfinished_ = 0;
  size_t fetched_ = 0;
  size_t web_links_ = 0;
  unsigned long answers_ = 0;
  bool network_seen_ = false;
  bool stopped_ = false;
  bool public_seen_ = false;  // an HTTP answer came from a public address
  bool proxy_unreachable_ = false;
  std::string proxy_, proxy_error_;
};

// The class of a 2xx answer at `final_url` for `url`, after `hops`
// redirects, `moved` telling whether one of them was a permanent redirect
// to another page. A site's index file ("/index.html") is its start page,
// not a deep link.
LinkClass ClassifySuccess(std::string_view url, std::string_view final_url,
                          int hops, bool moved);

// True when a permanent redirect from `from` to `to` keeps the page: it
// changes at most the scheme from http to https, a leading "www." of the
// host, a final "/" of the path, and a folder's index file ("index.html")
// named or not.
bool KeepsPage(std::string_view from, std::string_view to);

// The wait a Retry-After value asks for, in milliseconds: delay-seconds, or
// an HTTP date measured against `now_seconds` (since 1970); nullopt for a
// value that is neither.
std::optional<long long> RetryAfterMs(std::string_view value,
                                      long long now_seconds);

}  // namespace favorites

#endif  // PINDREL_LINKCHECK_LINK_CHECK_H_
