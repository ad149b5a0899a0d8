// Finding the links of a favorites tree (or of several) that share a URL.
#ifndef PINDREL_FAVORITES_DUPLICATES_H_
#define PINDREL_FAVORITES_DUPLICATES_H_

#include <string>
#include <vector>

#include "disk.h"
#include "scan_dir.h"
#include "url_compare.h"

namespace favorites {

struct DuplicateGroup {
  std::string url;                 // the first link's, as its file holds it
  std::vector<std::string> paths;  // each link's path, two or more
};

// The groups of links in `roots`, merged as WalkTrees merges them, whose
// URLs have one key under `match` (see UrlKey): each group's links in the
// walk's order, the groups in the order of their first links. Links
// without a URL are in no group; a .desktop file that is no link is none
// (see links.h). Holds one entry per URL met, with the path of its first
// link, and the paths of the later links of URLs met more than once.
std::vector<DuplicateGroup> FindDuplicates(const std::vector<std::string>& roots,
                                           Disk& disk, LinkFiles link_files,
                                           UrlMatch match);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_DUPLICATES_H_
