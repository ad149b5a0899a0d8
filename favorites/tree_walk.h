// The walk of one favorites tree or several merged: which folders it
// enters, in which order, and which of their files it hands on as links.
#ifndef PINDREL_FAVORITES_TREE_WALK_H_
#define PINDREL_FAVORITES_TREE_WALK_H_

#include <string>
#include <string_view>
#include <vector>

#include "disk.h"

namespace favorites {

// What a walk meets, in the order it meets it. Paths are valid only during
// the call.
class TreeVisitor {
 public:
  virtual ~TreeVisitor() = default;
  // A folder is entered (`name` is the root's own name, "" as a rule, for
  // the root). Everything below it follows, then its own shortcuts, then
  // Leave().
  virtual void Enter(std::string_view name, const std::string& path) = 0;
  // One "*.URL" entry of the folder last entered: its name and full path.
  virtual void Shortcut(std::string_view entry_name,
                        const std::string& path) = 0;
  virtual void Leave() = 0;
};

// Which files of a folder are links.
enum class LinkFiles {
  kUrl,  // "*.url" entries only
  // Also "*.website" (pinned sites, the same INI text) and "*.desktop"
  // (freedesktop link files), all from one search of the folder, in its
  // order. Which .desktop files really are links is for the reader to tell
  // (see links.h).
  kAllKinds,
};

// Walks the folder at `root` and everything below it, depth first: for each
// folder, first every subfolder (each entry of the "*.*" search whose name
// does not begin with "."), then its own "*.URL" entries. Paths join with
// "/" as they stand. Links to folders:
//  - a link to a folder inside the tree, or to the root or a folder that
//    holds it, is not followed, so every folder is met where it really
//    stands, under its own name;
//  - a link to a folder outside the tree is followed;
//  - and no folder is entered twice in one walk, so cycles end.
// Unreadable folders yield nothing. An exception from the visitor ends the
// walk and passes through, with every search closed on the way out.
void WalkTree(std::string_view root_name, const std::string& root, Disk& disk,
              TreeVisitor& visitor);

// Walks several trees as one, merged by path: folders with the same path
// relative to their roots (names compared with ASCII case folded) are one
// folder, met once, under the first tree's spelling of its name. For such a
// folder the visitor gets:
//  - Enter() with the path of the first tree's folder;
//  - its subfolders merged, in the order of their names with ASCII case
//    folded (with one tree, in the search's own order, as WalkTree);
//  - the shortcuts of the first tree's folder, then the second's, and so on.
// The roots are one folder, the root, named "". WalkTree's rules hold, with
// "the tree" meaning any of them: a link into any tree is not followed, and
// no folder is entered twice, even when it is in two trees. With one root
// this is WalkTree(""). Holds the folders on the current path and, while a
// merged folder's subfolders are walked, their names: nothing per shortcut.
void WalkTrees(const std::vector<std::string>& roots, Disk& disk,
               TreeVisitor& visitor, LinkFiles link_files = LinkFiles::kUrl);

// True for a name that LinkFiles::kAllKinds takes: one that ends in ".url",
// ".website" or ".desktop", in any case.
bool IsLinkFileName(std::string_view name);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_TREE_WALK_H_
