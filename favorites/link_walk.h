// The shortcuts of one or more trees with their URLs, for the link check:
// the merged walk of links.h, the reader of Disk, and each shortcut's path
// below the root it came from.
#ifndef PINDREL_FAVORITES_LINK_WALK_H_
#define PINDREL_FAVORITES_LINK_WALK_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "links.h"

namespace favorites {

// Calls `each` for every shortcut of the trees at `roots`, merged as
// `walk` merges them, in the walk's order (see WalkTrees), with its path
// relative to the root it stands in ("Work/Mail.url") and its URL as the
// reader gives it ("N/A" for none). Holds nothing per shortcut.
void WalkLinks(const std::vector<std::string>& roots, MergedWalk& walk,
               const std::function<void(std::string_view relative,
                                        const std::string& url)>& each);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_LINK_WALK_H_
