// pindrel-cli check: the link check of a favorites tree, and the results
// file that generate and export read to rescue dead links.
#ifndef PINDREL_CLI_CHECK_COMMAND_H_
#define PINDREL_CLI_CHECK_COMMAND_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dead_links.h"
#include "disk.h"
#include "link_check.h"
#include "link_walk.h"

namespace check_command {

struct CheckOptions {
  std::vector<std::string> dirs;  // merged as the walk merges several
  int jobs = 16;
  int per_host = 2;
  int timeout_seconds = 20;
  std::string results_file;  // "" for none
  int max_age_days = 7;
  bool summary = false;
  favorites::LinkClassSet dead_classes = favorites::DefaultDeadClasses();
  std::string ca_file;  // "" for the system's certificates
  std::string user_agent;
};

// Runs the check: reads the trees through `walk`, fetches every distinct
// http: and https: URL that the results file holds no young enough result
// for, appends each new result to that file, and then prints one line per
// shortcut (or the counts per class) on standard output, reading the trees
// again through `quiet_walk` (the same options over a disk that reports no
// read problems). `progress` draws a progress line (it may do nothing),
// which `progress_ends` takes away for good before the output starts; `say`
// writes a message to standard error. Returns the exit
// status: 0 when the check ran, 1 for no network. Throws EInOutError for an
// output error, and std::runtime_error when the HTTP library cannot start.
int RunCheck(const CheckOptions& options, favorites::LinkWalk& walk,
             favorites::LinkWalk& quiet_walk,
             const std::function<void(const std::string&)>& progress,
             const std::function<void()>& progress_ends,
             const std::function<void(const std::string&)>& say);

// The dead-link decision of generate and export: the classes of the results
// file `results_file`. Throws EInOutError when it is missing or cannot be
// read, and std::runtime_error when it holds no result and does not begin
// as a check begins its file.
std::unique_ptr<favorites::DeadLinks> LoadDeadLinks(
    favorites::DeadMode mode, favorites::LinkClassSet dead_classes,
    const std::string& results_file);

}  // namespace check_command

#endif  // PINDREL_CLI_CHECK_COMMAND_H_
