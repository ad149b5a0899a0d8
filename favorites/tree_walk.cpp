#include "tree_walk.h"

#include <map>
#include <unordered_set>
#include <vector>

#include "ascii.h"

namespace favorites {
namespace {

// One walk: what it has entered, and where the trees really stand.
class Walk {
 public:
  Walk(Disk& disk, TreeVisitor& visitor, LinkFiles link_files)
      : disk_(disk), visitor_(visitor), link_files_(link_files) {}

  void Run(std::string_view root_name, std::vector<std::string> roots) {
    for (const std::string& root : roots) {
      std::string real;
      if (disk_.Locate(root, &real)) roots_real_.push_back(std::move(real));
    }
    if (roots.size() == 1) {
      Folder(root_name, roots.front());
    } else if (!roots.empty()) {
      MergedFolder(root_name, roots);
    }
  }

 private:
  // A link is followed only out of every tree: real paths end in a
  // separator, so one holds another exactly when it is a prefix of it.
  bool MayFollow(const std::string& link) {
    std::string target;
    if (!disk_.Locate(link, &target)) return false;
    for (const std::string& root : roots_real_) {
      if (target.compare(0, root.size(), root) == 0 ||
          root.compare(0, target.size(), target) == 0) {
        return false;
      }
    }
    return true;
  }

  // Entries of a subfolder search that the walk enters.
  static bool Descends(const DirEntry& entry) {
    if (entry.name.empty() || entry.name.front() == '.') return false;
    return entry.maybe_dir;  // a plain file would yield nothing
  }

  // Opens the subfolder search of the folder at `path`; null, with the
  // search closed again, when the walk has entered that folder before.
  std::unique_ptr<DirSearch> OpenSubfolders(std::string& path) {
    const size_t length = path.size();
    std::unique_ptr<DirSearch> search =
        disk_.Search(path.append("/*.*"), kAttrDirectory);
    path.resize(length);
    if (const std::optional<FolderId> id = search->Folder();
        id && !entered_.insert(*id).second) {
      return nullptr;
    }
    return search;
  }

  // One tree's folder at `path`. The walk appends to `path` for every child
  // and cuts it back afterwards, so that a deep walk holds one path, not one
  // per level.
  void Folder(std::string_view name, std::string& path) {
    std::unique_ptr<DirSearch> subfolders = OpenSubfolders(path);
    if (!subfolders) return;
    visitor_.Enter(name, path);
    Subfolders(path, *subfolders);
    subfolders.reset();
    Shortcuts(path);
    visitor_.Leave();
  }

  // Walks each subfolder that `search` delivers, in its order.
  void Subfolders(std::string& path, DirSearch& search) {
    const size_t length = path.size();
    DirEntry entry;
    while (search.Next(&entry)) {
      if (!Descends(entry)) continue;
      path.append("/").append(entry.name);
      if (!entry.is_link || MayFollow(path)) Folder(entry.name, path);
      path.resize(length);
    }
  }

  // One folder that several trees hold, at `paths`, in the trees' order.
  void MergedFolder(std::string_view name, std::vector<std::string>& paths) {
    std::vector<std::unique_ptr<DirSearch>> searches;
    std::vector<std::string*> kept;  // the paths of folders not entered yet
    for (std::string& path : paths) {
      if (std::unique_ptr<DirSearch> search = OpenSubfolders(path)) {
        searches.push_back(std::move(search));
        kept.push_back(&path);
      }
    }
    if (kept.empty()) return;
    visitor_.Enter(name, *kept.front());
    if (kept.size() == 1) {
      Subfolders(*kept.front(), *searches.front());
    } else {
      // Subfolders of one name (case folded) are one; the first met, in
      // the trees' order, gives the name.
      struct Child {
        std::string name;
        std::vector<std::string> paths;
      };
      std::map<std::string, Child> children;
      for (size_t i = 0; i < kept.size(); ++i) {
        DirEntry entry;
        while (searches[i]->Next(&entry)) {
          if (!Descends(entry)) continue;
          std::string path = *kept[i] + "/" + entry.name;
          if (entry.is_link && !MayFollow(path)) continue;
          std::string key = entry.name;
          for (char& c : key) c = AsciiUpper(c);
          auto [it, added] = children.try_emplace(std::move(key));
          if (added) it->second.name = entry.name;
          it->second.paths.push_back(std::move(path));
        }
        searches[i].reset();
      }
      for (auto& [key, child] : children) {
        if (child.paths.size() == 1) {
          Folder(child.name, child.paths.front());
        } else {
          MergedFolder(child.name, child.paths);
        }
      }
    }
    searches.clear();
    for (std::string* path : kept) Shortcuts(*path);
    visitor_.Leave();
  }

  // Hands the visitor the link entries of the folder at `path`.
  void Shortcuts(std::string& path) {
    const bool all = link_files_ == LinkFiles::kAllKinds;
    const size_t length = path.size();
    std::unique_ptr<DirSearch> shortcuts =
        disk_.Search(path.append(all ? "/*.*" : "/*.URL"), kAttrAnyFile);
    path.resize(length);
    DirEntry entry;
    while (shortcuts->Next(&entry)) {
      if (all && !IsLinkFileName(entry.name)) continue;
      path.append("/").append(entry.name);
      visitor_.Shortcut(entry.name, path);
      path.resize(length);
    }
  }

  Disk& disk_;
  TreeVisitor& visitor_;
  LinkFiles link_files_;
  std::vector<std::string> roots_real_;
  std::unordered_set<FolderId, FolderIdHash> entered_;
};

}  // namespace

bool IsLinkFileName(std::string_view name) {
  return EndsWithIgnoringAsciiCase(name, ".url") || EndsWithIgnoringAsciiCase(name, ".website") ||
         EndsWithIgnoringAsciiCase(name, ".desktop");
}

void WalkTree(std::string_view root_name, const std::string& root, Disk& disk,
              TreeVisitor& visitor) {
  Walk(disk, visitor, LinkFiles::kUrl).Run(root_name, {root});
}

void WalkTrees(const std::vector<std::string>& roots, Disk& disk,
               TreeVisitor& visitor, LinkFiles link_files) {
  Walk(disk, visitor, link_files).Run("", roots);
}

}  // namespace favorites
