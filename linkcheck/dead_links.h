// What becomes of a dead link on the page and in the bookmarks file: one
// decision that every writer calls with a link's URL and date.
#ifndef PINDREL_LINKCHECK_DEAD_LINKS_H_
#define PINDREL_LINKCHECK_DEAD_LINKS_H_

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "code_page.h"
#include "link_class.h"

namespace favorites {

enum class DeadMode {
  kKeep,     // every link as it is
  kMark,     // a dead link's text ends with " (dead)"
  kDrop,     // a dead link is left out
  kArchive,  // a dead link goes to the web archive's copy of its day
};

// "keep", "mark", "drop", "archive"; nullopt for another word.
std::optional<DeadMode> ParseDeadMode(std::string_view word);

enum class MovedMode {
  kKeep,    // a moved link as the shortcut holds it
  kFollow,  // a moved link goes where its redirects led
};

// "keep", "follow"; nullopt for another word.
std::optional<MovedMode> ParseMovedMode(std::string_view word);

inline constexpr std::string_view kDeadMark = " (dead)";

// The web archive's copy of `url` nearest the time `seconds` (since 1970):
// "https://web.archive.org/web/YYYYMMDDhhmmss/URL", the time in UTC. The
// archive answers a date with its nearest capture; nothing is fetched here.
// Without a time (0) the archive's newest copy: ".../web/URL". The user
// name, password and fragment of `url` are left out: they are not the
// archive's to know.
std::string ArchiveUrl(std::string_view url, long long seconds);

// What a writer does with one link.
enum class LinkFate { kAsIs, kMarked, kDropped, kArchived, kFollowed };

// What the decisions of one output came to.
struct DeadLinkTally {
  unsigned long decided = 0;  // links asked about
  unsigned long known = 0;    // of them, links whose URL the results hold
  unsigned long marked = 0;
  unsigned long dropped = 0;
  unsigned long archived = 0;
  unsigned long followed = 0;  // moved links given their new URL
};

// Whether a decision counts in the tally: a writer's second look at a link
// (the tree page counts its folders first) does not.
enum class Tally { kCount, kPreview };

// The decision, from the classes a check gave to URLs. The classes never
// change once made; the tally is counted as links are decided. Not
// thread-safe: one output asks it at a time.
class DeadLinks {
 public:
  // `classes` by the keys a check stores results under (CheckKey, as
  // ParseResults gives them); a link's URL is read in `code_page` where it
  // is not UTF-8, and matched by its CheckKey(), so that any way of writing
  // it (a fragment, the case of its host, a space) finds its result.
  DeadLinks(DeadMode mode, LinkClassSet dead_classes,
            const std::unordered_map<std::string, LinkClass>& classes,
            const AnsiCodePage& code_page = AnsiCodePage::Default());

  // With kFollow, a link whose class is kMoved goes to its final URL in
  // `final_urls` (by CheckKey, as `classes`), with the link's
  // own fragment where that has none, as a browser keeps it over a redirect;
  // unless its class is among the dead ones, which decides first.
  void SetMoved(MovedMode mode, const std::unordered_map<std::string, std::string>& final_urls);

  DeadMode mode() const { return mode_; }
  // True when a URL's class is among the dead classes. A URL the check
  // never gave a class is not dead.
  bool IsDead(std::string_view url) const;
  // What becomes of the link to `url`: kAsIs when it is not dead or the
  // mode is keep, else the mode's fate; kFollowed for a moved link to
  // follow (see SetMoved). `*new_url` gets where the link goes instead: for
  // kArchived the archive's URL of the link's web URL for the time `saved`
  // (the shortcut's Modified= time, else its file's modification time; 0
  // when neither is known), for kFollowed its final URL.
  LinkFate Decide(std::string_view url, long long saved, std::string* new_url,
                  Tally tally = Tally::kCount) const;
  // What the decisions counted so far came to.
  const DeadLinkTally& tally() const { return tally_; }

 private:
  DeadMode mode_;
  LinkClassSet dead_;
  std::unordered_map<std::string, LinkClass> classes_;  // by CheckKey()
  std::unordered_map<std::string, std::string> final_urls_;  // by CheckKey(), to follow
  const AnsiCodePage& code_page_;
  mutable DeadLinkTally tally_;
};

}  // namespace favorites

#endif  // PINDREL_LINKCHECK_DEAD_LINKS_H_
