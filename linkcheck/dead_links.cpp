#include "dead_links.h"

#include "civil_time.h"

namespace favorites {

std::optional<DeadMode> ParseDeadMode(std::string_view word) {
  if (word == "keep") return DeadMode::kKeep;
  if (word == "mark") return DeadMode::kMark;
  if (word == "drop") return DeadMode::kDrop;
  if (word == "archive") return DeadMode::kArchive;
  return std::nullopt;
}

std::string ArchiveUrl(std::string_view url, long long seconds) {
  std::string out = "https://web.archive.org/web/";
  if (seconds > 0) out.append(ArchiveStamp(seconds)).append("/");
  out.append(url);
  return out;
}

bool DeadLinks::IsDead(std::string_view url) const {
  const auto it = classes_.find(std::string(url));
  return it != classes_.end() && dead_.Has(it->second);
}

LinkFate DeadLinks::Decide(std::string_view url, long long saved,
                           std::string* archive_url) const {
  if (mode_ == DeadMode::kKeep || !IsDead(url)) return LinkFate::kAsIs;
  switch (mode_) {
    case DeadMode::kMark: return LinkFate::kMarked;
    case DeadMode::kDrop: return LinkFate::kDropped;
    case DeadMode::kArchive:
      *archive_url = ArchiveUrl(url, saved);
      return LinkFate::kArchived;
    case DeadMode::kKeep: break;
  }
  return LinkFate::kAsIs;
}

}  // namespace favorites
