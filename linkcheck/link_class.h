// The classes a link check gives to URLs, and a URL's result: all that the
// writers need to know of a check, without its policy or its network.
#ifndef PINDREL_LINKCHECK_LINK_CLASS_H_
#define PINDREL_LINKCHECK_LINK_CLASS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace favorites {

// A result's class. Where two fit, the first listed wins.
enum class LinkClass {
  kHome,         // a deep link that ends at a site's root page
  kMoved,        // a 2xx after a permanent redirect to another page
  kOk,           // a 2xx, directly or after redirects that keep the page
  kGone,         // 404, 410
  kNoHost,       // the name does not exist
  kRefused,      // 401, 403, 429 after the retry: not shown to a robot
  kError,        // 5xx after the retry, other 4xx, a redirect loop, ...
  kUnreachable,  // no connection
  kTimeout,      // no answer in time
  kTls,          // a certificate or handshake failure
  kSkipped,      // not an http: or https: URL: never fetched
};
inline constexpr int kLinkClassCount = 11;

// "home", "moved", "ok", "gone", "no-host", "refused", "error",
// "unreachable", "timeout", "tls", "skipped".
std::string_view LinkClassName(LinkClass link_class);
std::optional<LinkClass> ParseLinkClass(std::string_view name);

// A set of classes, one bit per class.
class LinkClassSet {
 public:
  LinkClassSet() = default;
  void Add(LinkClass c) { bits_ |= 1u << static_cast<unsigned>(c); }
  bool Has(LinkClass c) const { return (bits_ >> static_cast<unsigned>(c)) & 1u; }
  bool operator==(const LinkClassSet&) const = default;

 private:
  unsigned bits_ = 0;
};

// Dead by default: gone and no-host.
LinkClassSet DefaultDeadClasses();
// A comma list of class names ("gone,no-host,home"); nullopt when a name is
// unknown or the list is empty.
std::optional<LinkClassSet> ParseLinkClassList(std::string_view list);

struct LinkResult {
  LinkClass link_class = LinkClass::kSkipped;
  int status = 0;         // the last request's HTTP status, 0: none
  std::string final_url;  // where redirects led; "" when none was followed
  // Why a failure failed, in the HTTP library's words or the check's own
  // ("redirect loop"): one line, as OneLineReason makes it; "" when none
  // (an HTTP status says it).
  std::string reason;
};

// `text` as a result's reason: every control character (a tab, a line
// break) a space, runs of spaces one, no space at either end, at most
// kMaxReason bytes (cut where a UTF-8 character starts), and "" for "-",
// which the listings write for no reason.
inline constexpr size_t kMaxReason = 200;
std::string OneLineReason(std::string_view text);

}  // namespace favorites

#endif  // PINDREL_LINKCHECK_LINK_CLASS_H_
