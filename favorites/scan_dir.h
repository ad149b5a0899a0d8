// The Scan and Generate walk: the listing lines and the classic page's
// headings and links, in post-order.
#ifndef PINDREL_FAVORITES_SCAN_DIR_H_
#define PINDREL_FAVORITES_SCAN_DIR_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disk.h"
#include "tree_walk.h"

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

}  // namespace favorites

#endif  // PINDREL_FAVORITES_SCAN_DIR_H_
