/*
 * Turns the events of a tree walk into output: indented listing lines, or headings and links for a
 * page. ScanDir starts WalkTree with a ScanOutput, which keeps one Level for each open folder,
 * pushed by Enter and popped by Leave. A heading waits until its folder yields a first link, so
 * folders without links leave no trace. The line helpers share Indented and fix the columns that
 * make a heading, its names and their URLs line up.
 */
#include "scan_dir.h"

#include <memory>
#include <vector>

#include "ascii.h"
#include "shortcut_link.h"

namespace favorites {
namespace {

// A negative width counts as zero: HeadingLine asks for -2 at depth 0, which would become a huge
// size_t if converted directly.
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

// Turns what the walk meets into listing lines or page calls.
class ScanOutput : public TreeVisitor {
 public:
  ScanOutput(const ScanContext& ctx, int depth) : ctx_(ctx), depth_(depth) {}

  void Enter(std::string_view name, const std::string&) override {
    folders_.push_back({name, false});
  }

  // Needs an earlier Enter, since it uses the innermost open folder. Each folder below the root
  // adds 4 to the depth: with root, Links and Tools open it is 8.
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
    // The fate must be known before Heading runs, or a folder whose links are all dropped would
    // still get a heading.
    ReadShortcutLink(ctx_.disk, path, &dead_links, false, Decidable::kEveryUrl, &link_);
    if (link_.fate == LinkFate::kDropped) return;
    Heading(folders_.back(), 0);
    std::string_view text = DisplayName(entry_name);
    if (link_.fate == LinkFate::kMarked) {
      marked_.assign(text).append(kDeadMark);
      text = marked_;
    }
    ctx_.page.WriteLink(text, link_.fate == LinkFate::kArchived ? link_.archive_url : link_.url);
  }

  // An empty name means the root: the page gives it kRootHeading, while the listing writes
  // nothing.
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

  ScanContext ctx_;  // references only: cheap to hold
  int depth_;
  std::vector<Level> folders_;
  ShortcutLink link_;    // reused from link to link
  std::string marked_;   // the same
};

}  // namespace

std::string HeadingLine(int depth, std::string_view folder_name) {
  return Indented(depth - 2, " *", folder_name);
}

std::string ShortcutLine(int depth, std::string_view display_name) {
  return Indented(depth, " ", display_name);
}

// Puts the "=" right under the name's first letter: at depth 4 both stand after five spaces.
std::string UrlLine(int depth, std::string_view url) {
  return Indented(depth, " =  ", url);
}

// The result is a view into `entry_name`, valid only as long as that text. A single extension
// goes: "a.desktop.url" gives "a.desktop".
std::string_view DisplayName(std::string_view entry_name) {
  for (const std::string_view extension : {".website", ".desktop"}) {
    if (EndsWithIgnoringAsciiCase(entry_name, extension)) {
      return entry_name.substr(0, entry_name.size() - extension.size());
    }
  }
  return entry_name.size() <= 4 ? std::string_view()
                                : entry_name.substr(0, entry_name.size() - 4);
}

// The visitor copies `ctx`, but what the context refers to must outlive it.
std::unique_ptr<TreeVisitor> MakeScanOutput(const ScanContext& ctx, int depth) {
  return std::make_unique<ScanOutput>(ctx, depth);
}

void ScanDir(const std::string& folder_name, const std::string& dir_path,
             int depth, const ScanContext& ctx) {
  ScanOutput output(ctx, depth);
  WalkTree(folder_name, dir_path, ctx.disk, output);
}

}  // namespace favorites
