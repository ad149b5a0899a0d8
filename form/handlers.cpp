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
  BusyWhile(const BusyWhile&) = delete;
  BusyWhile& operator=(const BusyWhile&) = delete;

 private:
  BusyCursor& cursor_;
};

}  // namespace

std::string ErrorText(std::string_view message) {
  std::string text(message);
  text += '.';
  return text;
}

std::string ErrorText(const std::exception& error) {
  std::string text = ErrorText(error.what());
  const auto* io = dynamic_cast<const favorites::EInOutError*>(&error);
  if (io != nullptr && !io->path().empty() && !io->reason().empty()) {
    text += "\n'" + io->path() + "': " + io->reason();
  }
  return text;
}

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
  generate_mode = false;
  BusyWhile busy(ctx.busy_cursor);
  CheckFavDir(ctx.disk, fav_dir);
  favorites::ScanDir("", fav_dir, 0,
                     favorites::ScanContext{ctx.disk, ctx.listing, page,
                                            generate_mode});
}

void RunGenerate(const std::string& fav_dir, const std::string& html_file_name,
                 favorites::HtmlWriter& html_out, const ActionContext& ctx) {
  if (html_file_name.empty()) throw std::runtime_error(std::string(kNoOutputFileMessage));
  {
    BusyWhile busy(ctx.busy_cursor);
    CheckFavDir(ctx.disk, fav_dir);
    favorites::Generate(html_out, html_file_name, fav_dir, ctx.disk,
                        ctx.listing);
  }
  ctx.messages.ShowInformation(kGeneratedMessage);
}

void RunExport(const std::string& fav_dir, const std::string& file_name,
               favorites::OutputSystem& output, const ActionContext& ctx) {
  if (file_name.empty()) throw std::runtime_error(std::string(kNoOutputFileMessage));
  favorites::ExportCounts counts;
  {
    BusyWhile busy(ctx.busy_cursor);
    CheckFavDir(ctx.disk, fav_dir);
    counts = favorites::ExportBookmarks(fav_dir, file_name, ctx.disk, output,
                                        favorites::AnsiCodePage::Default(), nullptr);
  }
  ctx.messages.ShowInformation(ExportedText(counts, file_name));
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
  text +=
      "\n\nTo import the file in Firefox: Bookmarks, Manage bookmarks, then "
      "Import and Backup, Import Bookmarks from HTML."
      "\nIn Chromium: Bookmarks and lists, Import bookmarks and settings, then "
      "Bookmarks HTML File.";
  return text;
}

void RunTreePage(const std::string& fav_dir, const std::string& file_name,
                 favorites::OutputSystem& output, const ActionContext& ctx) {
  if (file_name.empty()) throw std::runtime_error(std::string(kNoOutputFileMessage));
  favorites::TreePageCounts counts;
  {
    BusyWhile busy(ctx.busy_cursor);
    CheckFavDir(ctx.disk, fav_dir);
    // The window's disk tells no read problems, so the counting walk may
    // share it.
    counts = favorites::WriteTreePage(fav_dir, file_name, ctx.disk, ctx.disk, output,
                                      favorites::AnsiCodePage::Default());
  }
  // The number the page itself gives: every favorite it shows, those marked
  // "no URL" among them.
  ctx.messages.ShowInformation(TreePageText(counts.links + counts.without_url, file_name));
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
  return dialog.Execute() ? dialog.FileName : std::string();
}

std::string AboutText() {
  return std::string(kApplicationTitle) + " " PINDREL_VERSION
         "\n\nLists the favorites of Internet Explorer and other Windows "
         "browsers (*.url files), writes them as a page of links, or exports "
         "them as a bookmarks file for any browser."
         "\n\nFree software under the MIT licence.\n" +
         std::string(kProjectHome);
}

}  // namespace form
