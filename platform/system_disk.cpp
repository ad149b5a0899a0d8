#include "system_disk.h"

#include <utility>

namespace favorites {

SplitPattern::SplitPattern(const std::string& pattern) {
  const size_t slash = pattern.rfind('/');
  folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  wildcard = std::string_view(pattern).substr(slash == std::string::npos ? 0 : slash + 1);
}

std::optional<FolderId> Listing::Folder() const {
  if (!id_known_) {
    id_known_ = true;
    if (folder_) id_ = folder_();
  }
  return id_;
}

ListSearch::ListSearch(std::shared_ptr<const Listing> listing, std::string_view wildcard,
                       int attrs)
    : listing_(std::move(listing)),
      wildcard_(wildcard),
      excluded_((kAttrHidden | kAttrSystem | kAttrVolumeId | kAttrDirectory) & ~attrs) {}

bool ListSearch::Next(DirEntry* out) {
  if (!listing_) return false;
  const std::vector<Listing::Entry>& entries = listing_->entries();
  while (next_ < entries.size()) {
    const Listing::Entry& e = entries[next_++];
    if ((e.attributes & excluded_) == 0 && MatchesPattern(e.entry.name, wildcard_)) {
      // Copied, not moved: a search of the same listing may follow. The
      // caller's entry keeps its room from one name to the next.
      *out = e.entry;
      return true;
    }
  }
  return false;
}

std::optional<FolderId> ListSearch::Folder() const {
  return listing_ ? listing_->Folder() : std::nullopt;
}

std::unique_ptr<DirSearch> ListSearch::SearchAgain(std::string_view wildcard, int attrs) {
  if (!listing_) return nullptr;
  return std::make_unique<ListSearch>(std::move(listing_), wildcard, attrs);
}

std::optional<SmallFile> SystemDiskBase::ReadSmallFile(const std::string& path,
                                                       FileTimes* times) {
  std::string problem;
  if (times != nullptr) *times = FileTimes{};
  std::optional<SmallFile> file = ReadBytes(path, &problem, times);
  if (!problem.empty()) Report(path, problem);
  return file;
}

std::optional<SmallFile> SystemDiskBase::ReadBytes(const std::string& path,
                                                   std::string* problem, FileTimes* times) {
  return favorites::ReadSmallFile(path, problem, times);
}

void SystemDiskBase::Report(const std::string& path, const std::string& reason) {
  if (problems_ == nullptr || path == last_reported_) return;
  last_reported_ = path;
  problems_->CannotRead(path, ShownPath(path), reason);
}

}  // namespace favorites
