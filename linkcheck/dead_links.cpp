#include "dead_links.h"

#include "civil_time.h"
#include "url.h"
#include "web_url.h"

namespace favorites {

std::optional<DeadMode> ParseDeadMode(std::string_view word) {
  if (word == "keep") return DeadMode::kKeep;
  if (word == "mark") return DeadMode::kMark;
  if (word == "drop") return DeadMode::kDrop;
  if (word == "archive") return DeadMode::kArchive;
  return std::nullopt;
}

std::optional<MovedMode> ParseMovedMode(std::string_view word) {
  if (word == "keep") return MovedMode::kKeep;
  if (word == "follow") return MovedMode::kFollow;
  return std::nullopt;
}

std::string ArchiveUrl(std::string_view url, long long seconds) {
  std::string out = "https://web.archive.org/web/";
  if (seconds > 0) out.append(ArchiveStamp(seconds)).append("/");
  out.append(WithoutCredentialsOrFragment(url));
  return out;
}

DeadLinks::DeadLinks(DeadMode mode, LinkClassSet dead_classes,
                     const std::unordered_map<std::string, LinkClass>& classes,
                     const AnsiCodePage& code_page)
    : mode_(mode), dead_(dead_classes), classes_(classes), code_page_(code_page) {}

void DeadLinks::SetMoved(MovedMode mode,
                         const std::unordered_map<std::string, std::string>& final_urls) {
  final_urls_.clear();
  if (mode != MovedMode::kFollow) return;
  for (const auto& [url, final_url] : final_urls) {
    // Only a web URL is followed: a results file is text anyone may edit.
    if (!IsHttpUrl(final_url)) continue;
    if (const std::optional<WebUrl> web = MakeWebUrl(final_url)) {
      final_urls_[url] = web->url;
    }
  }
}

bool DeadLinks::IsDead(std::string_view url) const {
  const auto it = classes_.find(CheckKey(code_page_.ToUtf8(url)));
  return it != classes_.end() && dead_.Has(it->second);
}

LinkFate DeadLinks::Decide(std::string_view url, long long saved, std::string* new_url,
                           Tally tally) const {
  const std::string text = code_page_.ToUtf8(url);
  const std::string key = CheckKey(text);
  const auto it = classes_.find(key);
  const bool dead = it != classes_.end() && dead_.Has(it->second);
  LinkFate fate = LinkFate::kAsIs;
  if (dead) {
    switch (mode_) {
      case DeadMode::kMark: fate = LinkFate::kMarked; break;
      case DeadMode::kDrop: fate = LinkFate::kDropped; break;
      case DeadMode::kArchive:
        *new_url = ArchiveUrl(key, saved);
        fate = LinkFate::kArchived;
        break;
      case DeadMode::kKeep: break;
    }
  } else if (it != classes_.end() && it->second == LinkClass::kMoved) {
    if (const auto moved = final_urls_.find(key); moved != final_urls_.end()) {
      std::string target = moved->second;
      const std::optional<WebUrl> web = MakeWebUrl(text);
      if (web && web->fragment != std::string::npos && target.find('#') == std::string::npos) {
        target.append(web->url, web->fragment);
      }
      *new_url = std::move(target);
      fate = LinkFate::kFollowed;
    }
  }
  if (tally == Tally::kCount) {
    ++tally_.decided;
    if (it != classes_.end()) ++tally_.known;
    if (fate == LinkFate::kMarked) ++tally_.marked;
    if (fate == LinkFate::kDropped) ++tally_.dropped;
    if (fate == LinkFate::kArchived) ++tally_.archived;
    if (fate == LinkFate::kFollowed) ++tally_.followed;
  }
  return fate;
}

}  // namespace favorites
