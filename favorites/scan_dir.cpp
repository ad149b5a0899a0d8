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

void ScanDir(const std::string& folder_name, const std::string& dir_path,
             int depth, const ScanContext& ctx) {
  DirEntry entry;
  {
    std::unique_ptr<DirSearch> subfolders =
        ctx.disk.Search(dir_path + "/*.*", kAttrDirectory);
    while (subfolders->Next(&entry)) {
      if (entry.name.empty() || entry.name.front() == '.') continue;
      if (!entry.maybe_dir) continue;  // would yield nothing
      ScanDir(entry.name, dir_path + "/" + entry.name, depth + 4, ctx);
    }
  }

  std::unique_ptr<DirSearch> shortcuts =
      ctx.disk.Search(dir_path + "/*.URL", kAttrAnyFile);
  if (!shortcuts->Next(&entry)) return;
  if (ctx.generate_mode) {
    ctx.page.WriteHeading(folder_name.empty() ? kRootHeading
                                              : std::string_view(folder_name));
  } else if (!folder_name.empty()) {
    ctx.listing.AppendLine(HeadingLine(depth, folder_name));
  }
  do {
    const std::string url = ctx.disk.ReadShortcutURL(dir_path + "/" + entry.name);
    const std::string_view display_name = DisplayName(entry.name);
    if (ctx.generate_mode) {
      ctx.page.WriteLink(display_name, url);
    } else {
      ctx.listing.AppendLine(ShortcutLine(depth, display_name));
      ctx.listing.AppendLine(UrlLine(depth, url));
    }
  } while (shortcuts->Next(&entry));
}

}  // namespace favorites
