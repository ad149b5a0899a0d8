// What the window's Scan and Generate clicks do, and how an error that ends
// a handler reaches the user, over three small interfaces that each window
// (Qt, Win32) implements with its own controls.
#ifndef PINDREL_FORM_HANDLERS_H_
#define PINDREL_FORM_HANDLERS_H_

#include <functional>
#include <string>
#include <string_view>

#include "dir_search.h"
#include "html_writer.h"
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

// Runs one event handler. An exception that ends it goes no further: its
// message is shown by `messages.ShowError(ErrorText(...))`, and the window
// goes on. The one place where the windows catch.
void RunHandler(MessageDisplay& messages, const std::function<void()>& handler);

// What the two actions work with, lent by the window for one click.
struct ActionContext {
  favorites::Disk& disk;
  favorites::ListingSink& listing;  // the window's text area
  BusyCursor& busy_cursor;
  MessageDisplay& messages;
};

// The Scan click: `generate_mode` becomes false, then the walk of `fav_dir`
// appends its listing to `ctx.listing`, under the busy cursor. `page` is
// the window's page writer, which the walk feeds instead while
// `generate_mode` is true. Throws what the walk throws, with the cursor
// given back.
void RunScan(const std::string& fav_dir, bool& generate_mode,
             favorites::PageSink& page, const ActionContext& ctx);

// The Generate click: the Generate sequence (create `html_file_name`, walk
// `fav_dir` into it, close it) under the busy cursor, then, with the cursor
// given back, the information box kGeneratedMessage. A failing step ends it
// there: the file is released and the error goes on to the caller, with no
// information box.
void RunGenerate(const std::string& fav_dir, const std::string& html_file_name,
                 favorites::HtmlWriter& html_out, const ActionContext& ctx);

}  // namespace form

#endif  // PINDREL_FORM_HANDLERS_H_
