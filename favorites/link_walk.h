// The walk the writers and the check use: one tree or several merged, each
// link read once, the files that are links told apart, and links of the
// same URL merged as asked.
#ifndef PINDREL_FAVORITES_LINK_WALK_H_
#define PINDREL_FAVORITES_LINK_WALK_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disk.h"
#include "scan_dir.h"
#include "url_compare.h"

namespace favorites {

// Which links of the same URL (UrlKey under the options' match) become one.
enum class Dedupe {
  kNone,    // every link is kept
  // Within one folder (after merging, see WalkTrees) the first link of a URL
  // is kept, in its place and with its name, and takes the earliest date of
  // them all (LinkAddDate in file_times.h).
  kFolder,
  // kFolder, and a URL met in an earlier folder is dropped: only its first
  // link in the whole walk is kept.
  kAnywhere,
};

struct LinkOptions {
  LinkFiles link_files = LinkFiles::kUrl;
  Dedupe dedupe = Dedupe::kNone;
  UrlMatch match = UrlMatch::kExact;
};

// A walk of one or more trees (WalkTrees) whose visitor gets the links as
// `options` ask:
//  - with LinkFiles::kAllKinds, a ".desktop" file is a link only when it says so
//    (see desktop_entry.h): the others are left out, and a link's name is
//    its Name= value where it has one (the visitor gets that name with
//    ".desktop" after it as the entry name, so that DisplayName() gives it);
//  - with a Dedupe other than kNone, each folder's links are held until its
//    last one is known and then handed on, merged; links without a URL
//    ("N/A" or empty) are merged by name instead (ASCII letters in any
//    case), within one folder only, whatever the Dedupe, as the first
//    link of a URL is kept.
// The visitor must read each link through disk(), which answers for the
// link being handed on with what was read (and merged) and passes every
// other call on to the disk given here. Without options the visitor gets
// the walk as it is, with nothing held beyond WalkTrees' own.
// Memory: the links of the folder being handed on, and with Dedupe::kAnywhere
// one key per URL met. The disk is borrowed and must outlive the walk. Not
// thread-safe: one walk runs at a time.
class LinkWalk {
 public:
  LinkWalk(Disk& disk, const LinkOptions& options = {});
  ~LinkWalk();
  LinkWalk(const LinkWalk&) = delete;
  LinkWalk& operator=(const LinkWalk&) = delete;

  Disk& disk();
  // Walks `roots` into `visitor`. Each run starts afresh, so that a writer
  // may walk the same trees twice (to count first, say) and meet the same
  // links both times.
  void Run(const std::vector<std::string>& roots, TreeVisitor& visitor);

 private:
  class FolderMerger;
  Disk& disk_;
  LinkOptions options_;
  std::unique_ptr<FolderMerger> merger_;  // null when the options need none
};

// Calls `each` for every shortcut of the trees at `roots`, merged as
// `walk` merges them, in the walk's order (see WalkTrees), with its path
// relative to the root it stands in ("Work/Mail.url"), or with several
// roots its whole path, the root as given first ("old/Work/Mail.url"), so
// that it says which tree it came from; and its URL as the reader gives it
// ("N/A" for none). Holds nothing per shortcut.
void WalkLinks(const std::vector<std::string>& roots, LinkWalk& walk,
               const std::function<void(std::string_view relative,
                                        const std::string& url)>& each);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_LINK_WALK_H_
