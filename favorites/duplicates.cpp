/*
 * Groups links by URL in a single walk: the walk hands each link to a visitor, which reads its
 * URL, turns it into a key and files the path under that key. Groups of one are dropped only at
 * the end, since any later link may still join them.
 */
#include "duplicates.h"

#include <unordered_map>
#include <utility>

#include "link_walk.h"
#include "shortcut_reader.h"

namespace favorites {
namespace {

class DuplicateFinder : public TreeVisitor {
 public:
  DuplicateFinder(Disk& disk, UrlMatch match) : disk_(disk), match_(match) {}

  void Enter(std::string_view, const std::string&) override {}
  void Leave() override {}

  void Shortcut(std::string_view, const std::string& path) override {
    std::string url = disk_.ReadShortcutURL(path);
    if (url.empty() || url == kNoURL) return;
    // The size is taken before the push below, so a new key gets the index its group is about to
    // have. For URLs A, B, A the third link finds index 0 and joins the first group.
    auto [it, added] = index_.try_emplace(UrlKey(url, match_), groups_.size());
    if (added) {
      groups_.push_back(DuplicateGroup{std::move(url), {path}});
    } else {
      groups_[it->second].paths.push_back(path);
    }
  }

  // Moves the groups out, so it is good for one call, after the walk.
  std::vector<DuplicateGroup> TakeGroups() {
    std::vector<DuplicateGroup> found;
    for (DuplicateGroup& group : groups_) {
      if (group.paths.size() > 1) found.push_back(std::move(group));
    }
    return found;
  }

 private:
  Disk& disk_;
  UrlMatch match_;
  std::unordered_map<std::string, size_t> index_;  // key: index in groups_
  std::vector<DuplicateGroup> groups_;             // one per URL met
};

}  // namespace

std::vector<DuplicateGroup> FindDuplicates(const std::vector<std::string>& roots,
                                           Disk& disk, LinkFiles link_files,
                                           UrlMatch match) {
  LinkWalk walk(disk, LinkOptions{link_files, Dedupe::kNone, match});
  DuplicateFinder finder(walk.disk(), match);
  walk.Run(roots, finder);
  return finder.TakeGroups();
}

}  // namespace favorites
