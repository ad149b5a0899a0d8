// pindrel-cli scan: the listing of the DIRs on standard output.

#include "command.h"

namespace cli {
namespace {

// The page sink of a scan: the walk never writes to it.
class NoPage : public favorites::PageSink {
 public:
  void WriteHeading(std::string_view) override {}
  void WriteLink(std::string_view, std::string_view) override {}
};

}  // namespace

int RunScan(const Invocation& call) {
  FolderWalk folders(call, OutputTiming::kStreamed);
  // Naming a code page asks for the conversion: --codepage implies --utf8.
  const bool convert = call.options.utf8 || call.options.codepage != 0;
  StdoutListing listing(convert ? &folders.CodePage() : nullptr);
  NoPage page;
  bool generate_mode = false;
  const std::unique_ptr<favorites::TreeVisitor> output = favorites::MakeScanOutput(
      {folders.walk().disk(), listing, page, generate_mode});
  folders.walk().Run(folders.dirs(), *output);
  listing.Close();
  return folders.ExitStatus();
}

}  // namespace cli
