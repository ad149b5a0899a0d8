// The window's two pickers as the system's common dialogs; the interfaces
// they implement, which tests stand in for, are the form's
// (picker_dialogs.h).
#ifndef PINDREL_UI_WIN32_PICKERS_H_
#define PINDREL_UI_WIN32_PICKERS_H_

#include <windows.h>

#include <memory>
#include <string>

#include "picker_dialogs.h"

// The real pickers, modal for `owner`:
//  - Save: GetSaveFileNameW with the one file type
//    "HTML files (*.htm;*.html)", ".htm" added to a name typed without an
//    extension, no question about an existing file, starting at FileName,
//    in the folder of the default page when the name carries no folder.
//  - Browse: the shell's folder browser (SHBrowseForFolderW), the tree from
//    the desktop down, file-system folders only, the status line
//    "Select source favorites directory:", the OK button enabled, centred
//    on the screen, with the folder Selection names selected if it exists.
//  - Export: the same save dialog for the bookmarks file, with the one file
//    type "Bookmarks files (*.html)" and ".html" added to a bare name; it
//    asks before it replaces an existing file, as the export writes at once.
std::unique_ptr<form::SaveDialog> MakeSaveDialog(HWND owner);
std::unique_ptr<form::SaveDialog> MakeExportDialog(HWND owner);
// The tree page's: as the export's, for "HTML pages (*.html)".
std::unique_ptr<form::SaveDialog> MakeTreePageDialog(HWND owner);
std::unique_ptr<form::FolderBrowser> MakeFolderBrowser(HWND owner);

// The browser's result for a chosen folder: `folder` with one final "\"
// ("C:\" stays as it is; "" too, for an item without a path).
std::string WithFinalBackslash(std::string folder);

// The folder for the browser to select at the start for `selection`: with
// "\" for "/" and without a final separator, except at the root of a drive
// ("C:\").
std::string StartFolder(std::string selection);

#endif  // PINDREL_UI_WIN32_PICKERS_H_
