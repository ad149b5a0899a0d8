// The window's two pickers, behind small interfaces so that tests can stand
// in for them without a modal dialog. Each window implements them with its
// own toolkit's dialogs. Paths are the core's strings (UTF-8 on Windows, the
// file system's bytes on Linux).
#ifndef PINDREL_FORM_PICKER_DIALOGS_H_
#define PINDREL_FORM_PICKER_DIALOGS_H_

#include <functional>
#include <string>

namespace form {

// A save-file dialog. `FileName` set before Execute() is the name it starts
// with; after a true result it holds the full path of the chosen file, after
// a false one it is unchanged.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // Shows the dialog modally; true when the user confirms a file name.
  virtual bool Execute() = 0;
  std::string FileName;
};

// A folder browser. `Selection` set before Execute() names the folder to
// start at, if it exists. After a true result it holds the chosen folder's
// path with one final separator ("/" on Linux, "\" on Windows; the root
// keeps its own, as in "/" or "C:\"); after a false one it is empty.
class FolderBrowser {
 public:
  virtual ~FolderBrowser() = default;
  // Shows the browser modally; true when the user confirms a folder.
  virtual bool Execute() = 0;
  std::string Selection;
};

// The two picker clicks. The dialog starts from `path` (the window's field);
// when the user confirms, `path` becomes the dialog's result and then
// `show_in_box` puts it into the edit box, whose change copies it back into
// the field. Cancelling changes nothing.
void PickFolder(FolderBrowser& browser, std::string& path,
                const std::function<void(const std::string&)>& show_in_box);
void PickFile(SaveDialog& dialog, std::string& path,
              const std::function<void(const std::string&)>& show_in_box);

}  // namespace form

#endif  // PINDREL_FORM_PICKER_DIALOGS_H_
