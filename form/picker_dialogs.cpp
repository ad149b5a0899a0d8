/*
 * Lends the window's path to a dialog and takes the answer back only when the user confirms.
 */
#include "picker_dialogs.h"

namespace form {

void PickFolder(FolderBrowser& browser, std::string& path,
                const std::function<void(const std::string&)>& show_in_box) {
  browser.Selection = path;
  // A cancelled browser leaves Selection empty, so copying it before this test would wipe the
  // path.
  if (!browser.Execute()) return;
  path = browser.Selection;
  show_in_box(path);
}

void PickFile(SaveDialog& dialog, std::string& path,
              const std::function<void(const std::string&)>& show_in_box) {
  dialog.FileName = path;
  if (!dialog.Execute()) return;
  path = dialog.FileName;
  show_in_box(path);
}

}  // namespace form
