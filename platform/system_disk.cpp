#include "system_disk.h"

#include <utility>

namespace favorites {

SplitPattern::SplitPattern(const std::string& pattern) {
  const size_t slash = pattern.rfind('/');
  folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  wildcard = std::string_view(pattern).substr(slash == std::string::npos ? 0 : slash + 1);
}

bool ListSearch::Next(DirEntry* out) {
  if (next_ >= entries_.size()) return false;
  *out = std::move(entries_[next_++]);
  return true;
}

std::optional<FolderId> ListSearch::Folder() const {
  if (!id_known_) {
    id_known_ = true;
    if (folder_) id_ = folder_();
  }
  return id_;
}

std::optional<SmallFile> SystemDiskBase::ReadSmallFile(const std::string& path,
                                                       FileTimes* times) {
  std::string problem;
  if (times != nullptr) *times = FileTimes{};
  std::optional<SmallFile> file = favorites::ReadSmallFile(path, &problem, times);
  if (!problem.empty()) Report(path, problem);
  return file;
}

void SystemDiskBase::Report(const std::string& path, const std::string& reason) {
  if (problems_ == nullptr || path == last_reported_) return;
  last_reported_ = path;
  problems_->CannotRead(path, ShownPath(path), reason);
}

}  // namespace favorites
