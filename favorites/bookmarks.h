// The favorites tree as a bookmarks file that browsers import (the Netscape
// bookmark file format), folders kept.
#ifndef PINDREL_FAVORITES_BOOKMARKS_H_
#define PINDREL_FAVORITES_BOOKMARKS_H_

#include <string>
#include <string_view>
#include <vector>

#include "code_page.h"
#include "disk.h"
#include "output_file.h"
#include "shortcut_reader.h"

namespace favorites {

class LinkWalk;  // links.h

// Told about each shortcut that is left out of the file because it has no
// usable URL ("N/A" or empty).
class SkippedShortcuts {
 public:
  virtual ~SkippedShortcuts() = default;
  virtual void Skipped(const std::string& path) = 0;
};

struct ExportCounts {
  unsigned long links = 0;
  unsigned long skipped = 0;
  unsigned long dropped = 0;  // dead links left out
};

class DeadLinks;

struct ExportOptions {
  // A top-level folder named "Links" (in any case; the first such one) is
  // the favorites bar of Internet Explorer and Edge: it is written with
  // PERSONAL_TOOLBAR_FOLDER="true", which browsers take for their bookmarks
  // bar. False writes it as a plain folder.
  bool toolbar = true;
  // Decides what becomes of dead links (may be null): marked " (dead)",
  // left out, or sent to the web archive's copy of the day the shortcut was
  // saved (see dead_links.h).
  const DeadLinks* dead_links = nullptr;
};

// Writes the favorites tree at `fav_dir` to the file `file_name` ("" is
// standard output) as a bookmarks file, in UTF-8 (bytes that are not UTF-8
// taken as characters of `code_page`), LF line ends:
//  - the header (doctype, character set, title, heading), then the root's
//    content at top level between "<DL><p>" and "</DL><p>";
//  - each folder parent-first: "<DT><H3 ...>name</H3>", "<DL><p>", its
//    subfolders and links, "</DL><p>", each on a line of its own; folders
//    with no exported link anywhere below them are left out;
//  - each shortcut "<DT><A HREF="url" ...>name</A>" with its display name;
//  - ADD_DATE and LAST_MODIFIED from the file's or folder's times, left out
//    where a time is unknown; a shortcut's ADD_DATE is its own Modified=
//    time where it holds one, as copying a file resets its file times;
//  - `dead_links` (may be null) decides what becomes of dead links: marked
//    " (dead)", left out, or sent to the web archive's copy of the day the
//    shortcut was saved.
// Within a folder the order and the rules are the walk's (see WalkTree).
// Holds nothing per shortcut: only the folders on the current path.
// Throws EInOutError; the file is released then, holding the whole blocks
// written before the failure.
ExportCounts ExportBookmarks(const std::string& fav_dir,
                             const std::string& file_name, Disk& disk,
                             OutputSystem& system, const AnsiCodePage& code_page,
                             SkippedShortcuts* skipped);

// The same for several trees, merged and their links read by `walk` (see
// links.h); a merged folder takes its dates from the first tree's.
ExportCounts ExportBookmarks(const std::vector<std::string>& roots,
                             const std::string& file_name, LinkWalk& walk,
                             OutputSystem& system, const AnsiCodePage& code_page,
                             SkippedShortcuts* skipped,
                             const ExportOptions& options = {});

}  // namespace favorites

#endif  // PINDREL_FAVORITES_BOOKMARKS_H_
