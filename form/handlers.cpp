/*
 * Runs the window's actions and words the boxes that end them. The actions share one order: refuse
 * an empty output name where there is one, clear the list of unread parts, show the busy cursor,
 * check the folder, then call the favorites core. Failures leave as exceptions, which RunHandler
 * turns into an error box. The list in ActionContext::unread is filled while the disk is read, and
 * read back for the closing box of Generate, export and tree page; when it is null, those boxes
 * say nothing of unread parts.
 */
#include "handlers.h"

#include <exception>
#include <stdexcept>

#include "defaults.h"
#include "in_out_error.h"
#include "tree_page.h"
#include "texts.h"

namespace form {
namespace {

// The busy cursor for as long as it lives; given back on every way out, so
// before any message box shows.
class BusyWhile {
 public:
  explicit BusyWhile(BusyCursor& cursor) : cursor_(cursor) { cursor_.Show(); }
  ~BusyWhile() { cursor_.Restore(); }
  // A copy would call Restore() a second time for one Show().
  BusyWhile(const BusyWhile&) = delete;
  BusyWhile& operator=(const BusyWhile&) = delete;

 private:
  BusyCursor& cursor_;
};

// Forgets what an earlier action could not read.
void ClearUnread(const ActionContext& ctx) {
  if (ctx.unread != nullptr) ctx.unread->Clear();
}

// Shows `text` in the information box with what could not be read under
// its first paragraph.
void ShowWithUnread(const ActionContext& ctx, std::string text) {
  if (ctx.unread != nullptr) {
    // Only the first blank line counts, and text without one gets the list at its end. Text()
    // brings its own leading blank line and is empty when everything was read, which leaves `text`
    // as it was.
    const size_t paragraph_end = text.find("\n\n");
    text.insert(paragraph_end == std::string::npos ? text.size() : paragraph_end,
                ctx.unread->Text());
  }
  ctx.messages.ShowInformation(text);
}

// The shortcuts that the export leaves out for want of a URL, those that
// could not be read aside: they are named as unread.
class WithoutUrl : public favorites::SkippedShortcuts {
 public:
  explicit WithoutUrl(const UnreadParts* unread) : unread_(unread) {}
  void Skipped(const std::string& path) override {
    // Has() compares whole strings, so `path` must be spelled as the disk reported it. With no
    // list to ask, each skipped shortcut counts.
    if (unread_ == nullptr || !unread_->Has(path)) ++count_;
  }
  unsigned long count() const { return count_; }

 private:
  // Borrowed. A failed read must be in this list before Skipped() is called for its path, or the
  // shortcut is told of twice.
  const UnreadParts* unread_;
  unsigned long count_ = 0;
};

}  // namespace

void UnreadParts::CannotRead(const std::string& path, const std::string& shown,
                             const std::string& reason) {
  // A walk that reads a tree twice (the tree page) meets each twice.
  if (!paths_.insert(path).second) return;
  // Reached only for a new path, so the size of shown_ is the number of distinct failures.
  shown_.push_back("'" + shown + "': " + reason);
}

void UnreadParts::Clear() {
  // Both go together: a path left in paths_ would keep a later action from listing it again.
  paths_.clear();
  shown_.clear();
}

bool UnreadParts::Has(const std::string& path) const { return paths_.count(path) != 0; }

std::string UnreadParts::Text() const {
  if (shown_.empty()) return {};
  std::string text = "\n\nCould not read ";
  text += std::to_string(shown_.size());
  text += shown_.size() == 1 ? " folder or shortcut:" : " folders or shortcuts:";
  for (size_t i = 0; i < shown_.size() && i < kShownUnread; ++i) {
    text += '\n';
    text += shown_[i];
  }
  // Seven unread parts give five lines and "and 2 more."; exactly five give no such line.
  if (shown_.size() > kShownUnread) {
    text += "\nand ";
    text += std::to_string(shown_.size() - kShownUnread);
    text += " more.";
  }
  return text;
}

std::string ErrorText(std::string_view message) {
  std::string text(message);
  text += '.';
  return text;
}

std::string ErrorText(const std::exception& error) {
  std::string text = ErrorText(error.what());
  const auto* io = dynamic_cast<const favorites::EInOutError*>(&error);
  // Both parts must be known, or the second line would show an empty name or reason.
  if (io != nullptr && !io->path().empty() && !io->reason().empty()) {
    text += "\n'" + io->path() + "': " + io->reason();
  }
  return text;
}

// The box opens only after the handler's locals are destroyed, so a BusyWhile in it has already
// given back the cursor.
void RunHandler(MessageDisplay& messages, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    messages.ShowError(ErrorText(e));
  } catch (...) {
    messages.ShowError(ErrorText("Unknown error"));
  }
}

void CheckFavDir(favorites::Disk& disk, const std::string& fav_dir) {
  if (fav_dir.empty()) throw std::runtime_error(std::string(kNoFavDirMessage));
  const std::string problem = disk.FolderProblem(fav_dir);
  if (!problem.empty()) {
    throw std::runtime_error("Cannot read folder '" + fav_dir + "': " + problem);
  }
}

void RunScan(const std::string& fav_dir, bool& generate_mode,
             favorites::PageSink& page, const ActionContext& ctx) {
  // Set before anything can throw, so that a failed folder check leaves the mode false too.
  generate_mode = false;
  ClearUnread(ctx);
  BusyWhile busy(ctx.busy_cursor);
  CheckFavDir(ctx.disk, fav_dir);
  favorites::ScanDir("", fav_dir, 0,
                     favorites::ScanContext{ctx.disk, ctx.listing, page,
                                            generate_mode});
}

void RunGenerate(const std::string& fav_dir, const std::string& html_file_name,
                 favorites::HtmlWriter& html_out, const ActionContext& ctx) {
  // Refused before ClearUnread, so the list of the earlier action stays when no file is named.
  if (html_file_name.empty()) throw std::runtime_error(std::string(kNoOutputFileMessage));
  ClearUnread(ctx);
  {
    // The inner block ends this object's life before the modal box below; at function scope the
    // cursor would stay busy until the user closed the box.
    BusyWhile busy(ctx.busy_cursor);
    CheckFavDir(ctx.disk, fav_dir);
    favorites::Generate(html_out, html_file_name, fav_dir, ctx.disk,
                        ctx.listing);
  }
  ShowWithUnread(ctx, std::string(kGeneratedMessage));
}

void RunExport(const std::string& fav_dir, const std::string& file_name,
               favorites::OutputSystem& output, const ActionContext& ctx) {
  if (file_name.empty()) throw std::runtime_error(std::string(kNoOutputFileMessage));
  ClearUnread(ctx);
  favorites::ExportCounts counts;
  WithoutUrl without_url(ctx.unread);
  {
    BusyWhile busy(ctx.busy_cursor);
    CheckFavDir(ctx.disk, fav_dir);
    counts = favorites::ExportBookmarks(fav_dir, file_name, ctx.disk, output,
                                        favorites::AnsiCodePage::Default(), &without_url);
  }
  // Replaces the core's own number, so that a shortcut named as unread is not also counted here.
  // Three skipped, one of them unread, gives "2 shortcuts".
  counts.skipped = without_url.count();
  ShowWithUnread(ctx, ExportedText(counts, file_name));
}

std::string ExportedText(const favorites::ExportCounts& counts,
                         const std::string& file_name) {
  std::string text = std::to_string(counts.links) +
                     (counts.links == 1 ? " link" : " links") + " exported to '" +
                     file_name + "'.";
  if (counts.skipped > 0) {
    // Appended piece by piece: "\n" + std::to_string(...) trips mingw-w64
    // GCC 12's -Wrestrict, a false alarm that PINDREL_WERROR makes fatal.
    text += '\n';
    text += std::to_string(counts.skipped);
    text += counts.skipped == 1 ? " shortcut" : " shortcuts";
    text += " without a URL left out.";
  }
  // This must stay the first blank line of the message: ShowWithUnread puts the unread parts right
  // before it, between the counts and the import help.
  text +=
      "\n\nTo import the file in Firefox: Bookmarks, Manage bookmarks, then "
      "Import and Backup, Import Bookmarks from HTML."
      "\nIn Chromium: Bookmarks and lists, Import bookmarks and settings, then "
      "Bookmarks HTML File.";
  return text;
}

bool RunTreePage(const std::string& fav_dir, const std::string& file_name,
                 favorites::OutputSystem& output, const ActionContext& ctx) {
  if (file_name.empty()) throw std::runtime_error(std::string(kNoOutputFileMessage));
  ClearUnread(ctx);
  favorites::TreePageCounts counts;
  {
    BusyWhile busy(ctx.busy_cursor);
    CheckFavDir(ctx.disk, fav_dir);
    // The window's list names each part it could not read once, so the
    // counting walk, which reads the shortcuts too, may share the disk.
    counts = favorites::WriteTreePage(fav_dir, file_name, ctx.disk, ctx.disk, output,
                                      favorites::AnsiCodePage::Default());
  }
  // The number the page itself gives: its links, not the entries it shows
  // as text (no URL, not a web link).
  std::string text = TreePageText(counts.links, file_name);
  // Added here and not through ShowWithUnread, because this box asks something: the unread parts
  // have to come before the question that ends the text.
  if (ctx.unread != nullptr) text += ctx.unread->Text();
  text += "\n\n";
  text += kOpenPageQuestion;
  return ctx.messages.AskInformation(text);
}

std::string TreePageText(unsigned long links, const std::string& file_name) {
  std::string text = "The tree page of ";
  text += std::to_string(links);
  text += links == 1 ? " link" : " links";
  text += " is in '";
  text += file_name;
  text += "'.";
  return text;
}

std::string FileBeside(const std::string& html_file_name, std::string_view name) {
  // The separator stays with the folder: "/pages/index.htm" and "bookmarks.html" give
  // "/pages/bookmarks.html".
  const size_t slash = html_file_name.find_last_of(kPathSeparators);
  std::string path = slash == std::string::npos ? std::string()
                                                 : html_file_name.substr(0, slash + 1);
  path += name;
  return path;
}

std::string ExportFileBeside(const std::string& html_file_name) {
  return FileBeside(html_file_name, kExportFileName);
}

std::string AskOutputFile(favorites::Disk& disk, const std::string& fav_dir,
                          const std::string& html_file_name, std::string_view name,
                          SaveDialog& dialog) {
  CheckFavDir(disk, fav_dir);
  dialog.FileName = FileBeside(html_file_name, name);
  // RunExport and RunTreePage refuse an empty name with an error, so a caller has to stop at
  // Cancel itself.
  return dialog.Execute() ? dialog.FileName : std::string();
}

std::string AboutText() {
  // PINDREL_VERSION must be a string literal, since it is joined to its neighbours at compile
  // time.
  return std::string(kApplicationTitle) + " " PINDREL_VERSION
         "\n\nLists the favorites of Internet Explorer and other Windows "
         "browsers (*.url files), writes them as a page of links, or exports "
         "them as a bookmarks file for any browser."
         "\n\nFree software under the MIT licence.\n" +
         std::string(kProjectHome);
}

}  // namespace form
