// pindrel-cli generate: the classic page or the tree page of the DIRs,
// written to FILE or standard output.

#include "command.h"
#include "html_writer.h"
#include "output_file.h"
#include "tree_page.h"

namespace cli {
namespace {

// The listing of a generate: the walk never writes to it.
class NoListing : public favorites::ListingSink {
 public:
  void AppendLine(std::string_view) override {}
};

}  // namespace

int RunGenerate(const Invocation& call) {
  FolderWalk folders(call, OutputTiming::kStreamed);
  const std::unique_ptr<favorites::DeadLinks> dead_links = LoadDeadLinks(call, folders.CodePage());
  const favorites::AnsiCodePage& code_page = folders.CodePage();
  if (call.options.style == PageStyle::kTree) {
    // The counting walk reports nothing: the page's walk reports each
    // unreadable folder once.
    favorites::WriteTreePage(folders.dirs(), call.output_file, folders.walk(),
                             folders.QuietWalk(), favorites::SystemOutput(), code_page,
                             dead_links.get());
  } else {
    bool generate_mode = false;
    NoListing listing;
    favorites::HtmlWriter html_out(favorites::SystemOutput(), generate_mode, code_page);
    favorites::Generate(html_out, call.output_file, folders.dirs(), folders.walk(), listing,
                        dead_links.get());
  }
  folders.EraseProgress();
  ReportDeadLinks(call.options, dead_links.get(), true);
  return folders.ExitStatus();
}

}  // namespace cli
