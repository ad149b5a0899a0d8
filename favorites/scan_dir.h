// The favorites tree walk.
#ifndef PINDREL_FAVORITES_SCAN_DIR_H_
#define PINDREL_FAVORITES_SCAN_DIR_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disk.h"

namespace favorites {

class DeadLinks;

// Where a Scan's listing goes: one whole line at a time, at the end.
class ListingSink {
 public:
  virtual ~ListingSink() = default;
  virtual void AppendLine(std::string_view line) = 0;
};

// Where a Generate's headings and links go (the page writer).
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual void WriteHeading(std::string_view heading) = 0;
  virtual void WriteLink(std::string_view link_text, std::string_view url) = 0;
};

// What one walk works with. `generate_mode` is read each time the walk is
// about to emit: true sends headings and links to `page`, false sends
// listing lines to `listing`. The walk never writes it.
// `dead_links` (may be null) decides what becomes of each dead link on the
// page: marked, left out (with a folder's heading when it has no link
// left), or sent to the web archive.
struct ScanContext {
  Disk& disk;
  ListingSink& listing;
  PageSink& page;
  const bool& generate_mode;
  const DeadLinks* dead_links = nullptr;
};

// The heading text of the favorites directory's own shortcuts on the page.
inline constexpr std::string_view kRootHeading = "Miscellaneous";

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
  kAll,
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

// The walk with its two outputs: in post-order, a heading for each folder
// that holds shortcuts, then its shortcuts; a folder's heading and shortcuts
// after everything its subfolders yield, the root's own last.
// `folder_name` is empty for the favorites directory itself (the root), and
// only there; `depth` is 0 there and 4 more for each level below.
void ScanDir(const std::string& folder_name, const std::string& dir_path,
             int depth, const ScanContext& ctx);

// ScanDir's output for any walk: a visitor that turns what the walk meets
// into listing lines or page calls, for a root at `depth`. It reads each
// shortcut through `ctx.disk`.
std::unique_ptr<TreeVisitor> MakeScanOutput(const ScanContext& ctx, int depth = 0);

// The listing's three kinds of line, for a folder or shortcut at `depth`.
std::string HeadingLine(int depth, std::string_view folder_name);
std::string ShortcutLine(int depth, std::string_view display_name);
std::string UrlLine(int depth, std::string_view url);

// An entry's name without its last four characters (the ".URL"); a name
// that ends in ".website" or ".desktop" (in any case) without that.
std::string_view DisplayName(std::string_view entry_name);

// True for a name that LinkFiles::kAll takes: one that ends in ".url",
// ".website" or ".desktop", in any case.
bool IsLinkFileName(std::string_view name);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_SCAN_DIR_H_
