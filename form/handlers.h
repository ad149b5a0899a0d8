// What the window's Scan and Generate clicks do, and how an error that ends
// a handler reaches the user, over three small interfaces that each window
// (Qt, Win32) implements with its own controls.
#ifndef PINDREL_FORM_HANDLERS_H_
#define PINDREL_FORM_HANDLERS_H_

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "bookmarks.h"
#include "disk.h"
#include "html_writer.h"
#include "output_file.h"
#include "picker_dialogs.h"
#include "scan_dir.h"

namespace form {

// The window's two message boxes. Both are modal, centred on the screen and
// have one OK button, which is both the default and the cancel button, so
// that Enter, Esc or a click closes the box. `text` is UTF-8.
class MessageDisplay {
 public:
  virtual ~MessageDisplay() = default;
  // Caption kInformationCaption, the information icon, `text`.
  virtual void ShowInformation(std::string_view text) = 0;
  // The default error display: caption kApplicationTitle, the stop icon,
  // `text` (see ErrorText).
  virtual void ShowError(std::string_view text) = 0;
  // Caption kInformationCaption, the information icon, `text`, which ends
  // in a question, and the buttons Yes and No, Yes the default (Enter). True
  // when Yes was chosen.
  virtual bool AskInformation(std::string_view text) = 0;
};

// The pointer's shape while an action works. Neither call lets any input
// through to the window, and neither throws.
class BusyCursor {
 public:
  virtual ~BusyCursor() = default;
  // Shows the busy cursor over the whole application.
  virtual void Show() = 0;
  // Gives back the cursor that Show() replaced.
  virtual void Restore() = 0;
};

// What the error box says for an error's `message`: the message and one ".",
// also after a message that already ends in one.
std::string ErrorText(std::string_view message);

// What the error box says for `error`: ErrorText of its message, then, for a
// failed file operation that knows its file and the system's reason, a
// second line with both ("'nodir/page.htm': No such file or directory").
std::string ErrorText(const std::exception& error);

// Runs one event handler. An exception that ends it goes no further: it is
// shown by `messages.ShowError(ErrorText(...))`, and the window goes on. The
// one place where the windows catch.
void RunHandler(MessageDisplay& messages, const std::function<void()>& handler);

// Throws std::runtime_error when the favorites folder `fav_dir` cannot be
// walked: kNoFavDirMessage when it is empty, "Cannot read folder 'PATH':
// REASON" when `disk` cannot list it (missing, not a folder, no access).
void CheckFavDir(favorites::Disk& disk, const std::string& fav_dir);

// The folders and shortcuts that a walk could not read, as the machine's
// disk tells them (the window makes its disk with this list): each once, in
// the order met, so that the box that ends an action can name them.
class UnreadParts : public favorites::ReadProblems {
 public:
  void CannotRead(const std::string& path, const std::string& shown,
                  const std::string& reason) override;
  void Clear();
  size_t size() const { return shown_.size(); }
  // True when `path`, as the walk named it, could not be read.
  bool Has(const std::string& path) const;
  // What the box that ends an action says under its first paragraph: "" when
  // everything was read, else a blank line, "Could not read N folders or
  // shortcuts:" and the first kShownUnread of them, "'PATH': REASON" a
  // line, as pindrel-cli names them, then how many more there are.
  std::string Text() const;

 private:
  std::unordered_set<std::string> paths_;
  std::vector<std::string> shown_;  // "'PATH': REASON", in the order met
};
inline constexpr size_t kShownUnread = 5;

// What the actions work with, lent by the window for one click.
struct ActionContext {
  favorites::Disk& disk;
  favorites::ListingSink& listing;  // the window's text area
  BusyCursor& busy_cursor;
  MessageDisplay& messages;
  UnreadParts* unread;  // what `disk` could not read; may be null
};

// The Scan click: `generate_mode` becomes false; then, once CheckFavDir has
// passed, the walk of `fav_dir` appends its listing to `ctx.listing`, under
// the busy cursor. `page` is the window's page writer, which the walk feeds
// instead while `generate_mode` is true. Throws what the check or the walk
// throws, with the cursor given back.
void RunScan(const std::string& fav_dir, bool& generate_mode,
             favorites::PageSink& page, const ActionContext& ctx);

// The Generate click: an empty `html_file_name` is refused with
// kNoOutputFileMessage and the folder checked (CheckFavDir), before the
// output file is touched; then the Generate sequence (create
// `html_file_name`, walk `fav_dir` into it, close it) under the busy cursor,
// then, with the cursor given back, the information box kGeneratedMessage,
// with under it what could not be read (UnreadParts::Text).
// A failing step ends it there: the file is released and the error goes on
// to the caller, with no information box.
void RunGenerate(const std::string& fav_dir, const std::string& html_file_name,
                 favorites::HtmlWriter& html_out, const ActionContext& ctx);

// The menu's export, once a file is chosen: the folder checked as for
// Generate, then `fav_dir` written to `file_name` as the bookmarks file that
// `pindrel-cli export` writes, under the busy cursor, then the information
// box ExportedText and what could not be read. Throws as RunGenerate does,
// the file released.
void RunExport(const std::string& fav_dir, const std::string& file_name,
               favorites::OutputSystem& output, const ActionContext& ctx);

// What the export's information box says: how many links went into which
// file, how many shortcuts without a URL were left out, and how to import
// the file in Firefox and in Chromium.
std::string ExportedText(const favorites::ExportCounts& counts,
                         const std::string& file_name);

// The menu's tree page, once a file is chosen: the folder checked as for
// Generate, then `fav_dir` written to `file_name` as the nested, searchable
// page that `pindrel-cli generate --style=tree` writes, under the busy
// cursor, then the information box TreePageText and what could not be
// read, which asks kOpenPageQuestion. Returns true when the user wants the
// page opened. Throws as RunGenerate does, the file released.
bool RunTreePage(const std::string& fav_dir, const std::string& file_name,
                 favorites::OutputSystem& output, const ActionContext& ctx);

// What the tree page's information box says: how many links went into
// which file.
std::string TreePageText(unsigned long links, const std::string& file_name);

// The name a save dialog starts with: `name` in the folder of
// `html_file_name` (alone when that has no folder).
std::string FileBeside(const std::string& html_file_name, std::string_view name);

// Where the export's save dialog starts: kExportFileName beside the page.
std::string ExportFileBeside(const std::string& html_file_name);

// The start of the menu's export and tree page: the folder is checked
// (CheckFavDir, which throws) before a file is asked for; then `dialog`
// starts at `name` beside the page `html_file_name`. Returns the file the
// user chose, or "" when they cancelled.
std::string AskOutputFile(favorites::Disk& disk, const std::string& fav_dir,
                          const std::string& html_file_name, std::string_view name,
                          SaveDialog& dialog);

// What the About box says: the program, its version, its licence and where
// the project lives.
std::string AboutText();

}  // namespace form

#endif  // PINDREL_FORM_HANDLERS_H_
