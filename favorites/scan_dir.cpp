#include "scan_dir.h"

#include <memory>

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

namespace {

// The walk proper. `path` is the folder's directory path; the walk appends to
// it for every child and cuts it back afterwards, so that a deep walk holds
// one path, not one per level.
void ScanFolder(const std::string& folder_name, std::string& path, int depth,
                const ScanContext& ctx) {
  const size_t length = path.size();
  DirEntry entry;
  {
    std::unique_ptr<DirSearch> subfolders =
        ctx.disk.Search(path.append("/*.*"), kAttrDirectory);
    path.resize(length);
    while (subfolders->Next(&entry)) {
      if (entry.name.empty() || entry.name.front() == '.') continue;
      if (!entry.maybe_dir) continue;  // would yield nothing
      path.append("/").append(entry.name);
      ScanFolder(entry.name, path, depth + 4, ctx);
      path.resize(length);
    }
  }

  std::unique_ptr<DirSearch> shortcuts =
      ctx.disk.Search(path.append("/*.URL"), kAttrAnyFile);
  path.resize(length);
  if (!shortcuts->Next(&entry)) return;
  if (ctx.generate_mode) {
    ctx.page.WriteHeading(folder_name.empty() ? kRootHeading
                                              : std::string_view(folder_name));
  } else if (!folder_name.empty()) {
    ctx.listing.AppendLine(HeadingLine(depth, folder_name));
  }
  do {
    const std::string url =
        ctx.disk.ReadShortcutURL(path.append("/").append(entry.name));
    path.resize(length);
    const std::string_view display_name = DisplayName(entry.name);
    if (ctx.generate_mode) {
      ctx.page.WriteLink(display_name, url);
    } else {
      ctx.listing.AppendLine(ShortcutLine(depth, display_name));
      ctx.listing.AppendLine(UrlLine(depth, url));
    }
  } while (shortcuts->Next(&entry));
}

}  // namespace

void ScanDir(const std::string& folder_name, const std::string& dir_path,
             int depth, const ScanContext& ctx) {
  std::string path = dir_path;
  ScanFolder(folder_name, path, depth, ctx);
}

}  // namespace favorites
