// The main window: two paths, two pickers, Scan and Generate.
#ifndef PINDREL_UI_FORMMAINUNIT_H_
#define PINDREL_UI_FORMMAINUNIT_H_

#include <QWidget>
#include <memory>
#include <string>

#include "html_writer.h"
#include "pickers.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The one window. It holds the state that the walk and the page writer work
// on; every action runs to its end inside its click handler, on the one
// thread, letting no event through meanwhile. A handler that fails ends at
// the failing step and its error goes to the application's error display.
class TFormMain : public QWidget {
  Q_OBJECT

 public:
  // The pickers default to the real dialogs; tests hand in stand-ins.
  explicit TFormMain(std::unique_ptr<SaveDialog> save_dialog = nullptr,
                     std::unique_ptr<FolderBrowser> folder_browser = nullptr,
                     QWidget* parent = nullptr);
  ~TFormMain() override;

  // The controls, owned by the window.
  QPlainTextEdit* Memo;
  QWidget* LeftPanel;
  QPushButton* BtnScan;
  QPushButton* BtnGenerate;
  QLabel* Label1;
  QLabel* Label2;
  QLineEdit* EDir;
  QToolButton* SBDir;
  QToolButton* SBFile;
  std::unique_ptr<SaveDialog> SaveDlg;
  std::unique_ptr<FolderBrowser> BrowseDirDlg;
  QLineEdit* EHTMLFile;

 private:
  void FormCreate();
  void EDirChange();
  void EHTMLFileChange();
  void SBDirClick();
  void SBFileClick();
  void BtnScanClick();
  void BtnGenerateClick();

  // Runs a handler; an exception that ends it goes to the error display
  // here, so that none unwinds into the event loop.
  void Handle(void (TFormMain::*handler)());
  void BuildControls();

  favorites::HtmlWriter HTMLOut;
  bool GenerateMode = false;
  std::string FavDir;
  std::string HTMLFileName;
};

// The main window, created at start-up.
extern TFormMain* FormMain;

#endif  // PINDREL_UI_FORMMAINUNIT_H_
