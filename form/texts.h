// The words the main window shows, the same in every build of it.
#ifndef PINDREL_FORM_TEXTS_H_
#define PINDREL_FORM_TEXTS_H_

#include <string_view>

namespace form {

// The application's title: the task bar's name and the error box's caption.
inline constexpr std::string_view kApplicationTitle = "Pindrel";
// The main window's caption.
inline constexpr std::string_view kCaption = "Quorvane";

inline constexpr std::string_view kFavDirLabel = "Favorites directory:";
inline constexpr std::string_view kOutputFileLabel = "Output file:";
inline constexpr std::string_view kScanCaption = "Scan";
inline constexpr std::string_view kGenerateCaption = "Generate";

// Hints, shown as tooltips.
inline constexpr std::string_view kFavDirHint = "Select Favorites directory";
inline constexpr std::string_view kOutputFileHint = "Select HTML output";
inline constexpr std::string_view kScanHint =
    "Only scans for URLs in Favorites directory";
inline constexpr std::string_view kGenerateHint = "Generates HTML code";

// What a screen reader tells of the edit boxes besides their names: the key
// that opens each one's picker. (They show no hint: the window's hints are
// the four above.)
inline constexpr std::string_view kFavDirKeys = "F4: choose a folder";
inline constexpr std::string_view kOutputFileKeys = "F4: choose a file";

// The box that ends a Generate that worked.
inline constexpr std::string_view kInformationCaption = "Information";
inline constexpr std::string_view kGeneratedMessage =
    "HTML page succesfully generated.";

// The error box's first line when a path box is empty.
inline constexpr std::string_view kNoFavDirMessage = "No favorites directory given";
inline constexpr std::string_view kNoOutputFileMessage = "No output file given";

// What screen readers call the listing.
inline constexpr std::string_view kMemoName = "Listing";

// The menu bar; "&" marks the letter that Alt takes.
inline constexpr std::string_view kFileMenu = "&File";
inline constexpr std::string_view kExportItem = "&Export bookmarks...";
inline constexpr std::string_view kTreePageItem = "Generate &tree page...";
inline constexpr std::string_view kOpenPageItem = "&Open page";
// What the box that ends the tree page asks.
inline constexpr std::string_view kOpenPageQuestion = "Open it in the browser now?";
inline constexpr std::string_view kExitItem = "E&xit";
inline constexpr std::string_view kHelpMenu = "&Help";
inline constexpr std::string_view kAboutItem = "&About Pindrel";

// The bookmarks file's save dialog: its one file type, the extension added
// to a name typed without one, and the name it starts with, beside the page.
inline constexpr std::string_view kExportFilterName = "Bookmarks files (*.html)";
inline constexpr std::string_view kExportFilterPatterns = "*.html";
inline constexpr std::string_view kExportDefaultExt = "html";
inline constexpr std::string_view kExportFileName = "bookmarks.html";

// The tree page's save dialog, likewise.
inline constexpr std::string_view kTreePageFilterName = "HTML pages (*.html)";
inline constexpr std::string_view kTreePageFilterPatterns = "*.html";
inline constexpr std::string_view kTreePageDefaultExt = "html";
inline constexpr std::string_view kTreePageFileName = "favorites.html";

// The About box.
inline constexpr std::string_view kAboutCaption = "About Pindrel";
inline constexpr std::string_view kProjectHome = "https://github.com/pindrel/pindrel";

// The folder browser's title (its status line where it has one).
inline constexpr std::string_view kBrowseTitle =
    "Select source favorites directory:";

// The save dialog's one file type: its name as shown, and the patterns it
// lists, separated by ";".
inline constexpr std::string_view kSaveFilterName = "HTML files (*.htm;*.html)";
inline constexpr std::string_view kSaveFilterPatterns = "*.htm;*.html";
// Added to a name typed without an extension.
inline constexpr std::string_view kSaveDefaultExt = "htm";

}  // namespace form

#endif  // PINDREL_FORM_TEXTS_H_
