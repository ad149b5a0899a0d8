// The favorites as one self-contained, searchable page: folders nested as on
// disk, each with the number of links below it, a search box, and a light
// and a dark look. The classic page (html_writer.h) stays as it is; this one
// is chosen with `generate --style=tree`.
#ifndef PINDREL_FAVORITES_TREE_PAGE_H_
#define PINDREL_FAVORITES_TREE_PAGE_H_

#include <string>
#include <string_view>
#include <vector>

#include "code_page.h"
#include "dead_links.h"
#include "disk.h"
#include "link_walk.h"
#include "output_file.h"

namespace favorites {

struct TreePageCounts {
  unsigned long links = 0;        // links shown, marked dead or archived too
  unsigned long without_url = 0;  // shown as text: no URL, or not a web link
  unsigned long dropped = 0;      // dead links left out
  unsigned long folders = 0;      // folders shown, "Miscellaneous" included
};

// Writes the tree at `fav_dir` as one HTML5 page into `file_name` ("" is
// standard output), UTF-8 (bytes that are not UTF-8 taken as characters of
// `code_page`), LF line ends, through 64 KiB blocks:
//  - folders parent-first, each a <details> whose <summary> holds its name
//    and the number of links shown at all levels below it (not the entries
//    shown as text), nested as on
//    disk, in the walk's order (see WalkTree); the root's own shortcuts last,
//    under "Miscellaneous"; a folder with nothing shown below it is left out;
//  - each shortcut a list item: a link with its display name, its host and
//    the whole URL as its title, where the URL is a web link (IsWebLink in
//    url.h: http, https, ftp, mailto, the links `open` opens); a shortcut
//    without a usable URL, or with any other (a script, a program, a file),
//    as text instead; the host of an http link says "http://" before it;
//  - the number of links shown and of folders shown above the tree;
//  - a search box, shown only where the page's own script runs.
// `dead_links` (may be null) decides what becomes of dead links, as on the
// classic page: marked "dead", left out, or linked to the archive's copy
// (marked "archived copy", the title keeping the URL); a URL that is not a
// web link is never a dead link.
// The counts come from a first walk of `count_disk` that lists each folder
// once and reads each shortcut once, to tell links from the rest (and, where
// dead links are dropped, to count what stays): give it a disk that reports
// no read problems, or reports each once, as the page's walk over `disk`
// reports them. Memory holds
// the current path and one small record per folder, nothing per shortcut.
// A folder whose record no longer matches (the tree changed between the two
// walks) is shown without a number.
// Throws EInOutError; the file is released then.
TreePageCounts WriteTreePage(const std::string& fav_dir,
                             const std::string& file_name, Disk& disk,
                             Disk& count_disk, OutputSystem& system,
                             const AnsiCodePage& code_page,
                             const DeadLinks* dead_links = nullptr);
// The same for several trees merged into one, their links read by `walk`
// (see links.h); the counting walk is `count_walk`, which must have the same
// options (a dedupe then reads every link in both walks, to merge alike) and
// should report no read problems. The roots' own links all stand under
// "Miscellaneous".
TreePageCounts WriteTreePage(const std::vector<std::string>& roots,
                             const std::string& file_name, LinkWalk& walk,
                             LinkWalk& count_walk, OutputSystem& system,
                             const AnsiCodePage& code_page,
                             const DeadLinks* dead_links = nullptr);

// The pieces of a page line, exposed for tests and the fuzz harness.
//
// `utf8` escaped for HTML text or a quoted attribute, with control
// characters turned into spaces and noncharacters into U+FFFD, so that it
// reads back from the page exactly so.
void AppendPageText(std::string_view utf8, std::string* out);
// `url` escaped for a quoted attribute, with control characters and
// noncharacters percent-encoded.
void AppendPageUrl(std::string_view url, std::string* out);
// The host that the page shows beside a link ("example.org:8080" of
// "https://user@example.org:8080/x"; the page puts "http://" before the
// host of an http link), the scheme of a URL without one ("mailto"), or "".
std::string_view UrlHost(std::string_view url);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_TREE_PAGE_H_
