// The main window on Windows, built from the system's own controls: two
// paths, two pickers, Scan and Generate, and a menu bar above them with the
// bookmarks export, the page in the browser and the About box.
#ifndef PINDREL_UI_WIN32_FORMMAINUNIT_H_
#define PINDREL_UI_WIN32_FORMMAINUNIT_H_

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "application.h"
#include "disk.h"
#include "handlers.h"
#include "html_writer.h"
#include "picker_dialogs.h"
#include "speed_button.h"

// The one window. It holds the state that the walk and the page writer work
// on; every action runs to its end inside its click handler, on the one
// thread, under the busy cursor, letting no message through meanwhile. A
// handler that fails ends at the failing step and its error goes to the
// error display. The controls are children of the window (the panel's
// children for those on the left); keys reach them through the dialog
// manager (see Application::ProcessMessage). Each control tells screen
// readers its role and name (accessible.h): the edit boxes are named by
// their labels, the picture buttons by their hints, the listing "Listing",
// the window, a dialog, by its caption. F4 or Alt+Down in an edit box opens
// its picker, as in a combo box.
class TFormMain {
 public:
  // What the window is made with. Left empty, each part is the real one;
  // tests hand in stand-ins.
  struct Parts {
    std::unique_ptr<form::SaveDialog> save_dialog;
    std::unique_ptr<form::SaveDialog> export_dialog;  // the bookmarks file's
    std::unique_ptr<form::SaveDialog> tree_page_dialog;  // the tree page's
    std::unique_ptr<form::FolderBrowser> folder_browser;
    std::unique_ptr<form::MessageDisplay> messages;
    std::unique_ptr<favorites::Disk> disk;
    // Opens the page in the default browser (the menu's "Open page"); the
    // shell's OpenDocument when left empty.
    std::function<void(const std::string& path)> open_page;
    // The application's hidden window, which owns this one and stands for
    // it on the task bar; none for a window of its own.
    HWND owner = nullptr;
    // Closing the window ends the message loop (the program's window).
    bool ends_program = false;
  };

  // Creates the window, hidden, with its menu bar and its client area of
  // 630 x 439 pixels at 96 dpi (scaled to the DPI of the monitor it will
  // show on; the frame and the menu bar come on top) in the middle of that
  // monitor's work area, then runs FormCreate. A window that would be larger
  // than the work area is made as large as it, its listing narrower or
  // shorter. Throws std::runtime_error when the system cannot create the
  // window or one of its controls.
  explicit TFormMain(Parts parts);
  TFormMain();
  // Destroys the window if it is still there.
  ~TFormMain();
  TFormMain(const TFormMain&) = delete;
  TFormMain& operator=(const TFormMain&) = delete;

  // The window; null once it has been closed.
  HWND Window() const { return handle_; }

  // The controls, owned by the window.
  HWND Memo = nullptr;
  HWND LeftPanel = nullptr;
  HWND BtnScan = nullptr;
  HWND BtnGenerate = nullptr;
  HWND Label1 = nullptr;
  HWND Label2 = nullptr;
  HWND EDir = nullptr;
  SpeedButton SBDir;
  SpeedButton SBFile;
  std::unique_ptr<form::SaveDialog> SaveDlg;
  std::unique_ptr<form::FolderBrowser> BrowseDirDlg;
  HWND EHTMLFile = nullptr;
  // The menu bar and its two menus, "File" and "Help".
  HMENU MainMenu = nullptr;
  HMENU FileMenu = nullptr;
  HMENU HelpMenu = nullptr;
  std::unique_ptr<form::SaveDialog> ExportDlg;
  std::unique_ptr<form::SaveDialog> TreePageDlg;

  // The tooltip control that shows the four hints.
  HWND Hints() const { return hints_; }
  // The DPI the window is laid out for.
  UINT Dpi() const { return dpi_; }

 private:
  void FormCreate();
  void EDirChange();
  void EHTMLFileChange();
  void SBDirClick();
  void SBFileClick();
  void BtnScanClick();
  void BtnGenerateClick();
  void ExportBookmarksClick();
  void TreePageClick();
  void OpenPageClick();
  // The page that Open page opens: the last one written, classic or tree,
  // or else the one the output box names.
  const std::string& PageToOpen() const;
  void ExitClick();
  void AboutClick();

  static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam);
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // A control's notification, from the window itself or from the panel.
  void OnCommand(int id, int code);

  // Runs a handler; an exception that ends it goes to the error display
  // there, so that none unwinds into the system's code.
  void RunHandler(void (TFormMain::*handler)());
  // The menu bar, for CreateWindowExW. Throws when it cannot be made.
  static HMENU BuildMenu(HMENU* file_menu, HMENU* help_menu);
  // The controls, in their tab order. False when one cannot be made, with
  // the system's reason in `*error`; those made so far go with the window.
  bool BuildControls(DWORD* error);
  // Tells screen readers what each control is (see accessible.h).
  void DescribeControls();
  // "Open page" is greyed out while the page does not exist.
  void UpdateFileMenu();
  // Sizes and places everything for `dpi_`: fonts, the panel's controls,
  // the pictures.
  void LayOut();
  // The panel and the memo for a client area of `width` x `height`.
  void FitClientArea(int width, int height);
  // Marks `button` as the one that Enter runs from the edit boxes, drawn
  // with the heavier frame, and the other push button as plain.
  void SetDefaultButton(HWND button);
  // What Scan and Generate work with, the listing going to `listing`.
  form::ActionContext Actions(favorites::ListingSink& listing);

  favorites::HtmlWriter HTMLOut;
  bool GenerateMode = false;
  std::string FavDir;
  std::string HTMLFileName;
  std::string last_page_;  // the page last written, "" before the first

  HWND handle_ = nullptr;
  HWND hints_ = nullptr;
  HWND focus_ = nullptr;  // the control to give the focus back to
  HWND default_button_ = nullptr;
  UINT dpi_ = 96;
  HFONT font_ = nullptr;
  HBRUSH memo_brush_ = nullptr;
  bool ends_program_ = false;
  form::UnreadParts unread_;  // what the disk could not read; before it
  std::unique_ptr<favorites::Disk> disk_;
  std::unique_ptr<form::MessageDisplay> messages_;
  std::function<void(const std::string&)> open_page_;
  AppBusyCursor busy_cursor_;
};

// The main window, created at start-up.
extern TFormMain* FormMain;

#endif  // PINDREL_UI_WIN32_FORMMAINUNIT_H_
