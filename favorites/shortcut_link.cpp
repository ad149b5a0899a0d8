/*
 * Fills a link in two steps: read the shortcut, then let the dead-link results choose its fate. An
 * early return leaves the fate at kAsIs.
 */
#include "shortcut_link.h"

#include "shortcut_reader.h"
#include "url.h"

namespace favorites {

void ReadShortcutLink(Disk& disk, const std::string& path,
                      const DeadLinks* dead_links, bool with_times,
                      Decidable decidable, ShortcutLink* link, Tally tally) {
  const bool archiving = dead_links != nullptr && dead_links->mode() == DeadMode::kArchive;
  // The link may be reused, and the read without times below would leave an earlier shortcut's
  // times in place.
  link->times = FileTimes{};
  link->url = with_times || archiving ? disk.ReadShortcut(path, &link->times)
                                      : disk.ReadShortcutURL(path);
  link->fate = LinkFate::kAsIs;
  if (dead_links == nullptr || link->url.empty() || link->url == kNoURL) return;
  if (decidable == Decidable::kWebLinks && !IsWebLink(link->url)) return;
  // Both are 0 when the times were not read.
  const long long saved = link->times.saved != 0 ? link->times.saved : link->times.modified;
  link->fate = dead_links->Decide(link->url, saved, &link->archive_url, tally);
  // A moved link followed is written as if the shortcut held its new URL.
  if (link->fate == LinkFate::kFollowed) link->url.swap(link->archive_url);
}

}  // namespace favorites
