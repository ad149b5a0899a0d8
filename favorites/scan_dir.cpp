#include "scan_dir.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "dead_links.h"

namespace favorites {
namespace {

std::string Indented(int width, std::string_view marker,
                     std::string_view text) {
  std::string line;
  const size_t spaces = width > 0 ? static_cast<size_t>(width) : 0;
  line.reserve(spaces + marker.size() + text.size());
  line.append(spaces, ' ');
  line.append(marker);
  line.append(text);
  return line;
}

// One walk: what it has entered, and where the tree really stands.
class Walk {
 public:
  Walk(Disk& disk, TreeVisitor& visitor) : disk_(disk), visitor_(visitor) {}

  void Run(std::string_view root_name, const std::string& root) {
    if (!disk_.Locate(root, &root_real_)) root_real_.clear();
    std::string path = root;
    Folder(root_name, path);
  }

 private:
  // A link is followed only out of the tree: real paths end in a separator,
  // so one holds another exactly when it is a prefix of it.
  bool MayFollow(const std::string& link) {
    std::string target;
    if (!disk_.Locate(link, &target)) return false;
    if (root_real_.empty()) return true;
    return target.compare(0, root_real_.size(), root_real_) != 0 &&
           root_real_.compare(0, target.size(), target) != 0;
  }

  // `path` is the folder's path; the walk appends to it for every child and
  // cuts it back afterwards, so that a deep walk holds one path, not one per
  // level.
  void Folder(std::string_view name, std::string& path) {
    const size_t length = path.size();
    DirEntry entry;
    {
      std::unique_ptr<DirSearch> subfolders =
          disk_.Search(path.append("/*.*"), kAttrDirectory);
      path.resize(length);
      if (const std::optional<FolderId> id = subfolders->Folder();
          id && !entered_.insert(*id).second) {
        return;
      }
      visitor_.Enter(name, path);
      while (subfolders->Next(&entry)) {
        if (entry.name.empty() || entry.name.front() == '.') continue;
        if (!entry.maybe_dir) continue;  // would yield nothing
        path.append("/").append(entry.name);
        if (!entry.is_link || MayFollow(path)) Folder(entry.name, path);
        path.resize(length);
      }
    }
    std::unique_ptr<DirSearch> shortcuts =
        disk_.Search(path.append("/*.URL"), kAttrAnyFile);
    path.resize(length);
    while (shortcuts->Next(&entry)) {
      path.append("/").append(entry.name);
      visitor_.Shortcut(entry.name, path);
      path.resize(length);
    }
    visitor_.Leave();
  }

  Disk& disk_;
  TreeVisitor& visitor_;
  std::string root_real_;
  std::unordered_set<FolderId, FolderIdHash> entered_;
};

// Turns what the walk meets into listing lines or page calls.
class ScanOutput : public TreeVisitor {
 public:
  ScanOutput(const ScanContext& ctx, int depth) : ctx_(ctx), depth_(depth) {}

  void Enter(std::string_view name, const std::string&) override {
    folders_.push_back({name, false});
  }

  void Shortcut(std::string_view entry_name, const std::string& path) override {
    if (ctx_.generate_mode && ctx_.dead_links != nullptr) {
      return DecidedLink(entry_name, path, *ctx_.dead_links);
    }
    Level& folder = folders_.back();
    const int depth = depth_ + 4 * static_cast<int>(folders_.size() - 1);
    Heading(folder, depth);
    const std::string url = ctx_.disk.ReadShortcutURL(path);
    const std::string_view display_name = DisplayName(entry_name);
    if (ctx_.generate_mode) {
      ctx_.page.WriteLink(display_name, url);
    } else {
      ctx_.listing.AppendLine(ShortcutLine(depth, display_name));
      ctx_.listing.AppendLine(UrlLine(depth, url));
    }
  }

  void Leave() override { folders_.pop_back(); }

 private:
  struct Level {
    std::string_view name;  // the walk keeps it alive while the folder is open
    bool heading_written;
  };

  // A link on the page once the dead links are decided: the folder's
  // heading comes with its first link that stays.
  void DecidedLink(std::string_view entry_name, const std::string& path,
                   const DeadLinks& dead_links) {
    FileTimes times;
    const std::string url = dead_links.mode() == DeadMode::kArchive
                                ? ctx_.disk.ReadShortcut(path, &times)
                                : ctx_.disk.ReadShortcutURL(path);
    const LinkFate fate = dead_links.Decide(
        url, times.saved != 0 ? times.saved : times.modified, &archive_url_);
    if (fate == LinkFate::kDropped) return;
    Heading(folders_.back(), 0);
    std::string_view text = DisplayName(entry_name);
    if (fate == LinkFate::kMarked) {
      marked_.assign(text).append(kDeadMark);
      text = marked_;
    }
    ctx_.page.WriteLink(text, fate == LinkFate::kArchived ? archive_url_ : url);
  }

  void Heading(Level& folder, int depth) {
    if (!folder.heading_written) {
      folder.heading_written = true;
      if (ctx_.generate_mode) {
        ctx_.page.WriteHeading(folder.name.empty() ? kRootHeading : folder.name);
      } else if (!folder.name.empty()) {
        ctx_.listing.AppendLine(HeadingLine(depth, folder.name));
      }
    }
  }

  const ScanContext& ctx_;
  int depth_;
  std::vector<Level> folders_;
  std::string archive_url_, marked_;  // reused from link to link
};

}  // namespace

std::string HeadingLine(int depth, std::string_view folder_name) {
  return Indented(depth - 2, " *", folder_name);
}

std::string ShortcutLine(int depth, std::string_view display_name) {
  return Indented(depth, " ", display_name);
}

std::string UrlLine(int depth, std::string_view url) {
  return Indented(depth, " =  ", url);
}

std::string_view DisplayName(std::string_view entry_name) {
  return entry_name.size() <= 4 ? std::string_view()
                                : entry_name.substr(0, entry_name.size() - 4);
}

void WalkTree(std::string_view root_name, const std::string& root, Disk& disk,
              TreeVisitor& visitor) {
  Walk(disk, visitor).Run(root_name, root);
}

void ScanDir(const std::string& folder_name, const std::string& dir_path,
             int depth, const ScanContext& ctx) {
  ScanOutput output(ctx, depth);
  WalkTree(folder_name, dir_path, ctx.disk, output);
}

}  // namespace favorites
