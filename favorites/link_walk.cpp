#include "link_walk.h"

#include <algorithm>

#include "scan_dir.h"

namespace favorites {
namespace {

class LinkVisitor : public TreeVisitor {
 public:
  LinkVisitor(Disk& disk,
              const std::function<void(std::string_view, const std::string&)>& each)
      : disk_(disk), each_(each) {}

  void Enter(std::string_view, const std::string& path) override {
    // The root is entered first: its path is what every path starts with.
    if (root_length_ == std::string::npos) root_length_ = path.size();
  }

  void Shortcut(std::string_view, const std::string& path) override {
    const std::string url = disk_.ReadShortcutURL(path);
    std::string_view relative(path);
    relative.remove_prefix(std::min(relative.size(), root_length_ + 1));
    each_(relative, url);
  }

  void Leave() override {}

 private:
  Disk& disk_;
  const std::function<void(std::string_view, const std::string&)>& each_;
  size_t root_length_ = std::string::npos;
};

}  // namespace

void WalkLinks(const std::string& root, Disk& disk,
               const std::function<void(std::string_view relative,
                                        const std::string& url)>& each) {
  LinkVisitor visitor(disk, each);
  WalkTree("", root, disk, visitor);
}

}  // namespace favorites
