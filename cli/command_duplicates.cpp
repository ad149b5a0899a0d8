// pindrel-cli duplicates: the URLs that several shortcuts of the DIRs
// share, each followed by their paths, a blank line between groups.

#include "command.h"
#include "console.h"
#include "duplicates.h"

namespace cli {

int RunDuplicates(const Invocation& call) {
  FolderWalk folders(call, OutputTiming::kStreamed);
  const favorites::LinkOptions& links = folders.links();
  // Duplicates are found across the whole tree, whatever --dedupe would keep.
  const std::vector<favorites::DuplicateGroup> groups =
      favorites::FindDuplicates(folders.dirs(), folders.disk(), links.link_files, links.match);
  // As with scan, --codepage implies --utf8.
  const bool convert = call.options.utf8 || call.options.codepage != 0;
  StdoutListing listing(convert ? &folders.CodePage() : nullptr);
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) listing.AppendLine("");
    listing.AppendLine(groups[i].url);
    for (const std::string& path : groups[i].paths) {
      listing.AppendLine(console::ShownPath(path));
    }
  }
  listing.Close();
  return folders.ExitStatus();
}

}  // namespace cli
