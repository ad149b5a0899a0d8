// What stands between the walk and the writers: reading each link once,
// telling which files are links, and merging links of the same URL.
#ifndef PINDREL_FAVORITES_LINKS_H_
#define PINDREL_FAVORITES_LINKS_H_

#include <memory>
#include <string>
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
  kAll,
};

struct LinkOptions {
  LinkFiles link_files = LinkFiles::kUrl;
  Dedupe dedupe = Dedupe::kNone;
  UrlMatch match = UrlMatch::kExact;
};

// A walk of one or more trees (WalkTrees) whose visitor gets the links as
// `options` ask:
//  - with LinkFiles::kAll, a ".desktop" file is a link only when it says so
//    (see desktop_entry.h): the others are left out, and a link's name is
//    its Name= value where it has one (the visitor gets that name with
//    ".desktop" after it as the entry name, so that DisplayName() gives it);
//  - with a Dedupe other than kNone, each folder's links are held until its
//    last one is known and then handed on, merged; links without a URL
//    ("N/A" or empty) are never merged.
// The visitor must read each link through disk(), which answers for the
// link being handed on with what was read (and merged) and passes every
// other call on to the disk given here. Without options the visitor gets
// the walk as it is, with nothing held beyond WalkTrees' own.
// Memory: the links of the folder being handed on, and with Dedupe::kAll
// one key per URL met.
class MergedWalk {
 public:
  MergedWalk(Disk& disk, const LinkOptions& options = {});
  ~MergedWalk();
  MergedWalk(const MergedWalk&) = delete;
  MergedWalk& operator=(const MergedWalk&) = delete;

  Disk& disk();
  // Walks `roots` into `visitor`. Each run starts afresh, so that a writer
  // may walk the same trees twice (to count first, say) and meet the same
  // links both times.
  void Run(const std::vector<std::string>& roots, TreeVisitor& visitor);

 private:
  class Layer;
  Disk& disk_;
  LinkOptions options_;
  std::unique_ptr<Layer> layer_;  // null when the options need none
};

}  // namespace favorites

#endif  // PINDREL_FAVORITES_LINKS_H_
