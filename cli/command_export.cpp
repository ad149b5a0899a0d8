// pindrel-cli export: the bookmarks file of the DIRs, written to FILE or
// standard output, and on a terminal how many links went into it.

#include "bookmarks.h"
#include "command.h"
#include "console.h"
#include "output_file.h"

namespace cli {

int RunExport(const Invocation& call) {
  FolderWalk folders(call, OutputTiming::kStreamed);
  const std::unique_ptr<favorites::DeadLinks> dead_links = LoadDeadLinks(call, folders.CodePage());
  favorites::ExportOptions export_options;
  export_options.toolbar = call.options.toolbar;
  export_options.dead_links = dead_links.get();
  const favorites::ExportCounts counts = favorites::ExportBookmarks(
      folders.dirs(), call.output_file, folders.walk(), favorites::SystemOutput(),
      folders.CodePage(), &folders.skipped(), export_options);
  folders.EraseProgress();
  // The counts are for a person watching, not for a script's log.
  if (console::IsTerminal(console::Stream::kErr)) {
    PrintToStderr("pindrel-cli: " + Count(counts.links, "link") + " exported, " +
                  Count(counts.skipped, "shortcut") + " skipped" +
                  (counts.dropped > 0 ? ", " + Count(counts.dropped, "dead link") + " left out"
                                      : std::string()) +
                  "\n");
  }
  ReportDeadLinks(call.options, dead_links.get(), false);
  return folders.ExitStatus();
}

}  // namespace cli
