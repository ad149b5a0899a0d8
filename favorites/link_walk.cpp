#include "link_walk.h"

#include "scan_dir.h"

namespace favorites {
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
  // `path` below the longest root it starts with, as "root/relative" does.
  std::string_view Relative(std::string_view path) const {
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

void WalkLinks(const std::vector<std::string>& roots, MergedWalk& walk,
               const std::function<void(std::string_view relative,
                                        const std::string& url)>& each) {
  LinkVisitor visitor(roots, walk.disk(), each);
  walk.Run(roots, visitor);
}

}  // namespace favorites
