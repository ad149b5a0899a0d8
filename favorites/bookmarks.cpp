#include "bookmarks.h"

#include <vector>

#include "html_writer.h"
#include "scan_dir.h"
#include "shortcut_reader.h"
#include "text_file.h"

namespace favorites {
namespace {

// Large blocks: the file is not a page a user watches grow.
constexpr TextFile::Format kFormat = {64 * 1024, "\n"};

std::string Dates(const FileTimes& times) {
  std::string dates;
  if (times.created > 0) dates += " ADD_DATE=\"" + std::to_string(times.created) + "\"";
  if (times.modified > 0) {
    dates += " LAST_MODIFIED=\"" + std::to_string(times.modified) + "\"";
  }
  return dates;
}

// Writes a folder's lines only once the first link below it is known, so
// that empty folders leave no trace without the tree being held.
class BookmarkOutput : public TreeVisitor {
 public:
  BookmarkOutput(TextFile& out, Disk& disk, const AnsiCodePage& code_page,
                 SkippedShortcuts* skipped)
      : out_(out), disk_(disk), code_page_(code_page), skipped_(skipped) {}

  void Enter(std::string_view name, const std::string& path) override {
    // The root's content stands at top level: it is open from the start.
    folders_.push_back(Folder{name, path.size(), folders_.empty()});
  }

  void Shortcut(std::string_view entry_name, const std::string& path) override {
    const std::string url = disk_.ReadShortcutURL(path);
    if (url.empty() || url == kNoURL) {
      ++counts.skipped;
      if (skipped_ != nullptr) skipped_->Skipped(path);
      return;
    }
    for (Folder& folder : folders_) {
      if (folder.written) continue;
      folder.written = true;
      out_.WriteLine("<DT><H3" + Dates(disk_.Times(path.substr(0, folder.path_length))) +
                     ">" + Text(folder.name) + "</H3>");
      out_.WriteLine("<DL><p>");
    }
    out_.WriteLine("<DT><A HREF=\"" + Text(url) + "\"" + Dates(disk_.Times(path)) +
                   ">" + Text(DisplayName(entry_name)) + "</A>");
    ++counts.links;
  }

  void Leave() override {
    if (folders_.back().written && folders_.size() > 1) out_.WriteLine("</DL><p>");
    folders_.pop_back();
  }

  ExportCounts counts;

 private:
  struct Folder {
    std::string_view name;  // the walk keeps it alive while the folder is open
    size_t path_length;     // its path is the start of every path below it
    bool written;
  };

  std::string Text(std::string_view raw) const {
    return EscapeBookmark(code_page_.ToUtf8(raw));
  }

  TextFile& out_;
  Disk& disk_;
  const AnsiCodePage& code_page_;
  SkippedShortcuts* skipped_;
  std::vector<Folder> folders_;
};

}  // namespace

std::string EscapeBookmark(std::string_view text) {
  std::string out = EscapeHtml(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = ' ';
  }
  return out;
}

ExportCounts ExportBookmarks(const std::string& fav_dir,
                             const std::string& file_name, Disk& disk,
                             OutputSystem& system, const AnsiCodePage& code_page,
                             SkippedShortcuts* skipped) {
  TextFile out(system, kFormat);
  out.Rewrite(file_name);
  // An error releases the file on the way out (TextFile's destructor).
  out.WriteLine("<!DOCTYPE NETSCAPE-Bookmark-file-1>");
  out.WriteLine("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">");
  out.WriteLine("<TITLE>Bookmarks</TITLE>");
  out.WriteLine("<H1>Bookmarks</H1>");
  out.WriteLine("<DL><p>");
  BookmarkOutput output(out, disk, code_page, skipped);
  WalkTree("", fav_dir, disk, output);
  out.WriteLine("</DL><p>");
  out.Close();
  return output.counts;
}

}  // namespace favorites
