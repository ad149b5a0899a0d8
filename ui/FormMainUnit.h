// The main window: two paths, two pickers, Scan and Generate.
#ifndef PINDREL_UI_FORMMAINUNIT_H_
#define PINDREL_UI_FORMMAINUNIT_H_

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "application.h"
#include "disk.h"
#include "handlers.h"
#include "html_writer.h"
#include "pickers.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QUrl;
class SpeedButton;

// The one window. It holds the state that the walk and the page writer work
// on; every action runs to its end inside its click handler, on the one
// thread, under the busy cursor, letting no event through meanwhile. A
// handler that fails ends at the failing step and its error goes to the
// application's error display. Screen readers find every control by its
// role and name; F4 or Alt+Down in an edit box opens its picker.
class TFormMain : public QWidget {
  Q_OBJECT

 public:
  // What the window is made with. Left empty, each part is the real one;
  // tests hand in stand-ins.
  struct Parts {
    std::unique_ptr<SaveDialog> save_dialog;
    std::unique_ptr<FolderBrowser> folder_browser;
    std::unique_ptr<SaveDialog> export_dialog;
    std::unique_ptr<SaveDialog> tree_page_dialog;
    std::unique_ptr<favorites::Disk> disk;
    // The favorites folder to start with instead of the default (the
    // program's command-line argument), as bytes.
    std::optional<std::string> fav_dir;
  };

  explicit TFormMain(Parts parts = {}, QWidget* parent = nullptr);
  ~TFormMain() override;

  // The controls, owned by the window.
  QPlainTextEdit* Memo;
  QWidget* LeftPanel;
  QPushButton* BtnScan;
  QPushButton* BtnGenerate;
  QLabel* Label1;
  QLabel* Label2;
  QLineEdit* EDir;
  SpeedButton* SBDir;
  SpeedButton* SBFile;
  std::unique_ptr<SaveDialog> SaveDlg;
  std::unique_ptr<FolderBrowser> BrowseDirDlg;
  QLineEdit* EHTMLFile;
  // The menu bar above the controls, and its items.
  QMenuBar* MainMenu;
  QAction* MIExport;
  QAction* MITreePage;
  QAction* MIOpenPage;
  QAction* MIExit;
  QAction* MIAbout;
  std::unique_ptr<SaveDialog> ExportDlg;
  std::unique_ptr<SaveDialog> TreePageDlg;

 private:
  void FormCreate(const std::optional<std::string>& fav_dir);
  void EDirChange();
  void EHTMLFileChange();
  void SBDirClick();
  void SBFileClick();
  void BtnScanClick();
  void BtnGenerateClick();
  void MIExportClick();
  void MITreePageClick();
  void MIOpenPageClick();
  // The page that Open page opens: the last one written, classic or tree,
  // or else the one the output box names.
  const std::string& PageToOpen() const;
  // Hands `page` to the desktop's browser; throws when it cannot.
  void OpenPage(const std::string& page);
  void MIAboutClick();
  // Open page is there only while the page is.
  void FileMenuPopup();

  // Runs a handler; an exception that ends it goes to the error display
  // there, so that none unwinds into the event loop.
  void RunHandler(void (TFormMain::*handler)());
  void BuildControls();
  void BuildMenu();
  // What Scan and Generate work with, the listing going to `listing`.
  form::ActionContext Actions(favorites::ListingSink& listing);

  favorites::HtmlWriter HTMLOut;
  bool GenerateMode = false;
  std::string FavDir;
  std::string HTMLFileName;
  std::string last_page_;  // the page last written, "" before the first

  form::UnreadParts unread_;  // what the disk could not read; before it
  std::unique_ptr<favorites::Disk> disk_;
  AppMessages messages_{this};
  AppBusyCursor busy_cursor_;
};

// The main window, created at start-up.
extern TFormMain* FormMain;

#endif  // PINDREL_UI_FORMMAINUNIT_H_
