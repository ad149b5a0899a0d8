// The window's two pickers as Qt's file dialogs; the interfaces they
// implement, which tests stand in for, are the form's (picker_dialogs.h).
#ifndef PINDREL_UI_PICKERS_H_
#define PINDREL_UI_PICKERS_H_

#include <memory>
#include <string>

#include "picker_dialogs.h"

class QWidget;

using form::FolderBrowser;
using form::SaveDialog;

// The real pickers: Qt's file dialogs, native where the desktop has them,
// shown over `owner`.
//  - Save: the one file type "HTML files (*.htm;*.html)", ".htm" added to a
//    name typed without an extension, no question about an existing file,
//    the home folder when the name carries no folder.
//  - Browse: folders only, under the caption
//    "Select source favorites directory:".
std::unique_ptr<SaveDialog> MakeSaveDialog(QWidget* owner);
// The bookmarks file's save dialog: as the page's, with the one file type
// "Bookmarks files (*.html)" and ".html" added to a bare name, and a
// question before an existing file is replaced, as the export writes at
// once. The tree page's likewise, for "HTML pages (*.html)".
std::unique_ptr<SaveDialog> MakeExportDialog(QWidget* owner);
std::unique_ptr<SaveDialog> MakeTreePageDialog(QWidget* owner);
std::unique_ptr<FolderBrowser> MakeFolderBrowser(QWidget* owner);

// The browser's result for a chosen folder: `folder` with one final "/".
std::string WithFinalSlash(std::string folder);

#endif  // PINDREL_UI_PICKERS_H_
