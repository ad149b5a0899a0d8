#include "link_walk.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "ascii.h"
#include "desktop_entry.h"
#include "shortcut_reader.h"

namespace favorites {
namespace {

bool HasUrl(const std::string& url) { return !url.empty() && url != kNoURL; }

// `*kept` takes `other`'s dates when `other` was added earlier: an unknown
// date (0 or less) is never the earliest.
void KeepEarliest(FileTimes* kept, const FileTimes& other) {
  const long long date = LinkAddDate(other);
  if (date > 0 && (LinkAddDate(*kept) <= 0 || date < LinkAddDate(*kept))) {
    *kept = other;
  }
}

}  // namespace

// A visitor between the walk and the real one, and the disk that the real
// one reads through.
class LinkWalk::FolderMerger : public TreeVisitor, public Disk {
 public:
  FolderMerger(Disk& disk, const LinkOptions& options) : disk_(disk), options_(options) {}

  // Starts a walk into `next` afresh: nothing of an earlier walk counts.
  void Start(TreeVisitor& next) {
    next_ = &next;
    held_.clear();
    in_folder_.clear();
    nameless_.clear();
    seen_.clear();
  }

  void Enter(std::string_view name, const std::string& path) override {
    next_->Enter(name, path);
  }

  void Shortcut(std::string_view entry_name, const std::string& path) override {
    Link link;
    if (options_.link_files == LinkFiles::kAllKinds && EndsWithIgnoringAsciiCase(entry_name, ".desktop")) {
      const std::optional<SmallFile> file = disk_.ReadSmallFile(path, &link.times);
      std::optional<DesktopLink> desktop;
      if (file) desktop = FindDesktopLink(file->bytes);
      if (!desktop) return;  // not a link
      link.url = std::move(desktop->url);
      link.entry_name = desktop->name.empty() ? std::string(entry_name)
                                              : desktop->name + ".desktop";
    } else {
      link.url = disk_.ReadShortcut(path, &link.times);
      link.entry_name = entry_name;
    }
    link.path = path;
    if (options_.dedupe == Dedupe::kNone) {
      HandOn(link);
      return;
    }
    // A folder's shortcuts come after all its subfolders have been left, so
    // the links held are always those of the folder the walk is in.
    if (HasUrl(link.url)) {
      std::string key = UrlKey(link.url, options_.match);
      if (const auto found = in_folder_.find(key); found != in_folder_.end()) {
        KeepEarliest(&held_[found->second].times, link.times);
        return;
      }
      if (options_.dedupe == Dedupe::kAnywhere && !seen_.insert(key).second) return;
      in_folder_.emplace(std::move(key), held_.size());
    } else {
      // Without a URL, the name is all that says two backups hold the same
      // shortcut; the same name stands for one file on Windows, in any case.
      std::string key = AsciiLowered(link.entry_name);
      if (const auto found = nameless_.find(key); found != nameless_.end()) {
        KeepEarliest(&held_[found->second].times, link.times);
        return;
      }
      nameless_.emplace(std::move(key), held_.size());
    }
    held_.push_back(std::move(link));
  }

  void Leave() override {
    for (const Link& link : held_) HandOn(link);
    held_.clear();
    in_folder_.clear();
    nameless_.clear();
    next_->Leave();
  }

  std::unique_ptr<DirSearch> Search(const std::string& pattern, int attrs) override {
    return disk_.Search(pattern, attrs);
  }

  std::string ReadShortcutURL(const std::string& path) override {
    if (handing_ != nullptr && path == handing_->path) return handing_->url;
    return disk_.ReadShortcutURL(path);
  }

  std::string ReadShortcut(const std::string& path, FileTimes* times) override {
    if (handing_ != nullptr && path == handing_->path) {
      *times = handing_->times;
      return handing_->url;
    }
    return disk_.ReadShortcut(path, times);
  }

  std::optional<SmallFile> ReadSmallFile(const std::string& path, FileTimes* times) override {
    return disk_.ReadSmallFile(path, times);
  }

  bool Locate(const std::string& path, std::string* real_path) override {
    return disk_.Locate(path, real_path);
  }

  FileTimes Times(const std::string& path) override { return disk_.Times(path); }

  std::string FolderProblem(const std::string& path) override {
    return disk_.FolderProblem(path);
  }

 private:
  struct Link {
    std::string entry_name;
    std::string path;
    std::string url;
    FileTimes times;
  };

  void HandOn(const Link& link) {
    handing_ = &link;
    try {
      next_->Shortcut(link.entry_name, link.path);
    } catch (...) {
      handing_ = nullptr;
      throw;
    }
    handing_ = nullptr;
  }

  Disk& disk_;
  const LinkOptions& options_;
  TreeVisitor* next_ = nullptr;
  const Link* handing_ = nullptr;  // the link the next visitor is reading
  std::vector<Link> held_;         // the folder's links, in their order
  std::unordered_map<std::string, size_t> in_folder_;  // key: index in held_
  std::unordered_map<std::string, size_t> nameless_;   // lowered name: index
  std::unordered_set<std::string> seen_;               // every key (kAnywhere)
};

LinkWalk::LinkWalk(Disk& disk, const LinkOptions& options)
    : disk_(disk), options_(options) {
  if (options_.link_files != LinkFiles::kUrl || options_.dedupe != Dedupe::kNone) {
    merger_ = std::make_unique<FolderMerger>(disk_, options_);
  }
}

LinkWalk::~LinkWalk() = default;

Disk& LinkWalk::disk() {
  if (merger_) return *merger_;
  return disk_;
}

void LinkWalk::Run(const std::vector<std::string>& roots, TreeVisitor& visitor) {
  if (!merger_) {
    WalkTrees(roots, disk_, visitor, options_.link_files);
    return;
  }
  merger_->Start(visitor);
  WalkTrees(roots, disk_, *merger_, options_.link_files);
}

namespace {

class LinkVisitor : public TreeVisitor {
 public:
  LinkVisitor(const std::vector<std::string>& roots, Disk& disk,
              const std::function<void(std::string_view, const std::string&)>& each)
      : roots_(roots), disk_(disk), each_(each) {}

  void Enter(std::string_view, const std::string&) override {}

  void Shortcut(std::string_view, const std::string& path) override {
    const std::string url = disk_.ReadShortcutURL(path);
    each_(Relative(path), url);
  }

  void Leave() override {}

 private:
  // `path` below the longest root it starts with, as "root/relative" does;
  // with several roots the whole path, so that it says which root it is in.
  std::string_view Relative(std::string_view path) const {
    if (roots_.size() > 1) return path;
    size_t cut = 0;
    for (const std::string& root : roots_) {
      if (root.size() + 1 > cut && path.size() > root.size() &&
          path.substr(0, root.size()) == root && path[root.size()] == '/') {
        cut = root.size() + 1;
      }
    }
    return path.substr(cut);
  }

  const std::vector<std::string>& roots_;
  Disk& disk_;
  const std::function<void(std::string_view, const std::string&)>& each_;
};

}  // namespace

void WalkLinks(const std::vector<std::string>& roots, LinkWalk& walk,
               const std::function<void(std::string_view relative,
                                        const std::string& url)>& each) {
  LinkVisitor visitor(roots, walk.disk(), each);
  walk.Run(roots, visitor);
}

}  // namespace favorites
