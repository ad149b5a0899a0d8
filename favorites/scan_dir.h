// The favorites tree walk.
#ifndef PINDREL_FAVORITES_SCAN_DIR_H_
#define PINDREL_FAVORITES_SCAN_DIR_H_

#include <string>
#include <string_view>

#include "dir_search.h"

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

// The walk with its two outputs: in post-order, a heading for each folder
// that holds shortcuts, then its shortcuts; a folder's heading and shortcuts
// after everything its subfolders yield, the root's own last.
// `folder_name` is empty for the favorites directory itself (the root), and
// only there; `depth` is 0 there and 4 more for each level below.
void ScanDir(const std::string& folder_name, const std::string& dir_path,
             int depth, const ScanContext& ctx);

// The listing's three kinds of line, for a folder or shortcut at `depth`.
std::string HeadingLine(int depth, std::string_view folder_name);
std::string ShortcutLine(int depth, std::string_view display_name);
std::string UrlLine(int depth, std::string_view url);

// An entry's name without its last four characters (the ".URL").
std::string_view DisplayName(std::string_view entry_name);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_SCAN_DIR_H_
