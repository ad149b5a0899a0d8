// The two pickers the window uses, behind small interfaces so that tests can
// stand in for them without a modal dialog.
#ifndef PINDREL_UI_PICKERS_H_
#define PINDREL_UI_PICKERS_H_

#include <memory>
#include <string>

class QWidget;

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
// path with one final "/" ("/" itself for the root); after a false one it is
// empty.
class FolderBrowser {
 public:
  virtual ~FolderBrowser() = default;
  // Shows the browser modally; true when the user confirms a folder.
  virtual bool Execute() = 0;
  std::string Selection;
};

// The real pickers: Qt's file dialogs, native where the desktop has them,
// shown over `owner`.
//  - Save: the one file type "HTML files (*.htm;*.html)", ".htm" added to a
//    name typed without an extension, no question about an existing file,
//    the home folder when the name carries no folder.
//  - Browse: folders only, under the caption
//    "Select source favorites directory:".
std::unique_ptr<SaveDialog> MakeSaveDialog(QWidget* owner);
std::unique_ptr<FolderBrowser> MakeFolderBrowser(QWidget* owner);

// The browser's result for a chosen folder: `folder` with one final "/".
std::string WithFinalSlash(std::string folder);

#endif  // PINDREL_UI_PICKERS_H_
