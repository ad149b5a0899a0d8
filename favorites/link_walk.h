// The shortcuts of a tree with their URLs, for the link check: the walk of
// WalkTree, the reader of Disk, and each shortcut's path below the root.
#ifndef PINDREL_FAVORITES_LINK_WALK_H_
#define PINDREL_FAVORITES_LINK_WALK_H_

#include <functional>
#include <string>
#include <string_view>

#include "dir_search.h"

namespace favorites {

// Calls `each` for every shortcut of the tree at `root`, in the walk's order
// (see WalkTree), with its path relative to `root` ("Work/Mail.url") and
// its URL as the reader gives it ("N/A" for none). Holds nothing per
// shortcut.
void WalkLinks(const std::string& root, Disk& disk,
               const std::function<void(std::string_view relative,
                                        const std::string& url)>& each);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_LINK_WALK_H_
