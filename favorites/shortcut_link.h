// A shortcut's link as a writer receives it once dead links are decided:
// the one place where the page, the tree page and the bookmarks file read a
// shortcut and ask the check's results what becomes of it.
#ifndef PINDREL_FAVORITES_SHORTCUT_LINK_H_
#define PINDREL_FAVORITES_SHORTCUT_LINK_H_

#include <string>
#include <string_view>

#include "dead_links.h"
#include "disk.h"
#include "file_times.h"

namespace favorites {

struct ShortcutLink {
  std::string url;  // as the shortcut holds it; "N/A" when it holds none
  FileTimes times;  // only when asked for or needed by the decision
  LinkFate fate = LinkFate::kAsIs;
  // Where the link goes when fate is kArchived. For kFollowed `url` holds
  // the new URL already, and this the one the shortcut holds.
  std::string archive_url;
};

// Which links a writer lets the decision touch: every one with a URL, or
// web links alone (the tree page shows the rest as text, never as links).
enum class Decidable { kEveryUrl, kWebLinks };

// Reads the shortcut at `path` through `disk` into `*link`, reusing its
// strings. The times are read when `with_times` is true or when the
// decision sends dead links to the archive, which dates the copy by the
// shortcut's own Modified= time, else by its file's modification time.
// With `dead_links` null, or for a link without a URL or one that
// `decidable` leaves out, the fate is kAsIs.
// `tally` says whether the decision counts in the dead links' tally.
void ReadShortcutLink(Disk& disk, const std::string& path,
                      const DeadLinks* dead_links, bool with_times,
                      Decidable decidable, ShortcutLink* link,
                      Tally tally = Tally::kCount);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_SHORTCUT_LINK_H_
