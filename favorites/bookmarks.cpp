#include "bookmarks.h"

#include <charconv>
#include <vector>

#include "ascii.h"
#include "html_writer.h"
#include "link_walk.h"
#include "scan_dir.h"
#include "shortcut_link.h"
#include "shortcut_reader.h"
#include "text_file.h"

namespace favorites {
namespace {

// Control characters, line breaks among them, become spaces: importers read
// the file line by line, so a name or URL must stay on its line.
void KeepOnItsLine(char* text, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == '\x7f') text[i] = ' ';
  }
}

// Large blocks: the file is not a page a user watches grow.
constexpr TextFile::Format kFormat = {64 * 1024, "\n"};

void AppendDate(std::string_view name, long long seconds, std::string* out) {
  if (seconds <= 0) return;  // unknown, or before 1970
  char digits[24];
  const std::to_chars_result end =
      std::to_chars(digits, digits + sizeof digits, seconds);
  out->append(" ").append(name).append("=\"").append(digits, end.ptr).append("\"");
}

void AppendDates(const FileTimes& times, std::string* out) {
  AppendDate("ADD_DATE", LinkAddDate(times), out);
  AppendDate("LAST_MODIFIED", times.modified, out);
}

// Writes a folder's lines only once the first link below it is known, so
// that empty folders leave no trace without the tree being held.
class BookmarkOutput : public TreeVisitor {
 public:
  BookmarkOutput(TextFile& out, Disk& disk, const AnsiCodePage& code_page,
                 SkippedShortcuts* skipped, const ExportOptions& options)
      : out_(out), disk_(disk), code_page_(code_page), skipped_(skipped),
        toolbar_(options.toolbar), dead_links_(options.dead_links) {}

  void Enter(std::string_view name, const std::string& path) override {
    // The root's content stands at top level: it is open from the start.
    // A merged folder's links come from several trees, so its own path is
    // kept, not found again in theirs.
    folders_.push_back(Folder{name, path, folders_.empty()});
  }

  void Shortcut(std::string_view entry_name, const std::string& path) override {
    ReadShortcutLink(disk_, path, dead_links_, true, Decidable::kEveryUrl, &link_);
    const std::string& url = link_.url;
    if (url.empty() || url == kNoURL) {
      ++counts.skipped;
      if (skipped_ != nullptr) skipped_->Skipped(path);
      return;
    }
    const LinkFate fate = link_.fate;
    if (fate == LinkFate::kDropped) {
      ++counts.dropped;
      return;
    }
    for (size_t level = 0; level < folders_.size(); ++level) {
      Folder& folder = folders_[level];
      if (folder.written) continue;
      folder.written = true;
      line_.assign("<DT><H3");
      AppendDates(disk_.Times(folder.path), &line_);
      if (toolbar_ && level == 1 && EqualsIgnoringAsciiCase(folder.name, "Links")) {
        toolbar_ = false;  // one bar
        line_.append(" PERSONAL_TOOLBAR_FOLDER=\"true\"");
      }
      line_.append(">");
      AppendText(folder.name);
      line_.append("</H3>");
      out_.WriteLine(line_);
      out_.WriteLine("<DL><p>");
    }
    line_.assign("<DT><A HREF=\"");
    AppendText(fate == LinkFate::kArchived ? link_.archive_url : url);
    line_.append("\"");
    AppendDates(link_.times, &line_);
    line_.append(">");
    AppendText(DisplayName(entry_name));
    if (fate == LinkFate::kMarked) AppendText(kDeadMark);
    line_.append("</A>");
    out_.WriteLine(line_);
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
    std::string path;
    bool written;
  };

  // `raw` in UTF-8 and escaped for the file, appended to the line.
  void AppendText(std::string_view raw) {
    scratch_.clear();
    code_page_.AppendUtf8(raw, &scratch_);
    const size_t start = line_.size();
    AppendEscapedHtml(scratch_, &line_);
    KeepOnItsLine(line_.data() + start, line_.size() - start);
  }

  TextFile& out_;
  Disk& disk_;
  const AnsiCodePage& code_page_;
  SkippedShortcuts* skipped_;
  bool toolbar_;  // a Links folder may still become the bar
  const DeadLinks* dead_links_;
  std::vector<Folder> folders_;
  ShortcutLink link_;                 // reused from line to line
  std::string line_, scratch_;        // the same
};

}  // namespace

ExportCounts ExportBookmarks(const std::string& fav_dir,
                             const std::string& file_name, Disk& disk,
                             OutputSystem& system, const AnsiCodePage& code_page,
                             SkippedShortcuts* skipped) {
  LinkWalk walk(disk);
  return ExportBookmarks({fav_dir}, file_name, walk, system, code_page, skipped);
}

ExportCounts ExportBookmarks(const std::vector<std::string>& roots,
                             const std::string& file_name, LinkWalk& walk,
                             OutputSystem& system, const AnsiCodePage& code_page,
                             SkippedShortcuts* skipped, const ExportOptions& options) {
  TextFile out(system, kFormat);
  out.Rewrite(file_name);
  // An error releases the file on the way out (TextFile's destructor).
  out.WriteLine("<!DOCTYPE NETSCAPE-Bookmark-file-1>");
  out.WriteLine("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">");
  out.WriteLine("<TITLE>Bookmarks</TITLE>");
  out.WriteLine("<H1>Bookmarks</H1>");
  out.WriteLine("<DL><p>");
  BookmarkOutput output(out, walk.disk(), code_page, skipped, options);
  walk.Run(roots, output);
  out.WriteLine("</DL><p>");
  out.Close();
  return output.counts;
}

}  // namespace favorites
