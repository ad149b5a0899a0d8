// Drives the real window under the offscreen platform.

#include "FormMainUnit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "application.h"
#include "fake_pickers.h"
#include "handlers.h"
#include "speed_button.h"
#include "testing.h"

namespace {

using form::FakeFolderBrowser;
using form::FakeSaveDialog;
using pindrel_testing::HookedDisk;
using pindrel_testing::ReadFile;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;
using Lines = std::vector<std::string>;

// What a modal box showed before the watcher closed it.
struct BoxSeen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  bool ok_is_default_and_escape = false;
  bool ok_has_picture = false;
  bool busy_cursor = false;   // the wait cursor was up while it showed
  QRect frame;                // the box with its frame
  QRect screen;               // the screen's available area
};

// Closes every message box that opens while it lives, noting what it showed,
// so that no test ever waits on a modal box.
class BoxWatcher {
 public:
  BoxWatcher() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      BoxSeen seen;
      seen.title = box->windowTitle();
      seen.text = box->text();
      seen.icon = box->icon();
      seen.buttons = static_cast<int>(box->buttons().size());
      QAbstractButton* ok = box->button(QMessageBox::Ok);
      seen.ok_is_default_and_escape =
          ok && box->defaultButton() == ok && box->escapeButton() == ok;
      seen.ok_has_picture = ok && !ok->icon().isNull();
      seen.busy_cursor = QApplication::overrideCursor() != nullptr;
      seen.frame = box->frameGeometry();
      seen.screen = box->screen()->availableGeometry();
      boxes.push_back(seen);
      // The escape button closes it (No where it asks); Enter presses the
      // default button (Yes).
      QTest::keyClick(box, press_default ? Qt::Key_Return : Qt::Key_Escape);
    });
    timer_.start();
  }
  std::vector<BoxSeen> boxes;
  bool press_default = false;

 private:
  QTimer timer_;
};

// Whether `inner` stands in the middle of `outer`: the gaps on either side
// differ by no more than the one pixel that an odd difference leaves.
::testing::AssertionResult Centred(const QRect& inner, const QRect& outer) {
  const int left = inner.left() - outer.left();
  const int right = outer.right() - inner.right();
  const int top = inner.top() - outer.top();
  const int bottom = outer.bottom() - inner.bottom();
  if (std::abs(left - right) <= 1 && std::abs(top - bottom) <= 1) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "gaps left " << left << ", right " << right << ", top " << top
         << ", bottom " << bottom;
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override { Make(); }

  // A window with stand-in pickers and a hooked disk; `fav_dir` as its
  // command line would give it.
  void Make(std::optional<std::string> fav_dir = std::nullopt) {
    form_.reset();
    auto save = std::make_unique<FakeSaveDialog>();
    auto browse = std::make_unique<FakeFolderBrowser>();
    auto export_dialog = std::make_unique<FakeSaveDialog>();
    auto tree_page_dialog = std::make_unique<FakeSaveDialog>();
    auto disk = std::make_unique<HookedDisk>();
    save_ = save.get();
    browse_ = browse.get();
    export_ = export_dialog.get();
    tree_page_ = tree_page_dialog.get();
    disk_ = disk.get();
    TFormMain::Parts parts;
    parts.save_dialog = std::move(save);
    parts.folder_browser = std::move(browse);
    parts.export_dialog = std::move(export_dialog);
    parts.tree_page_dialog = std::move(tree_page_dialog);
    parts.disk = std::move(disk);
    parts.fav_dir = std::move(fav_dir);
    form_ = std::make_unique<TFormMain>(std::move(parts));
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  Lines MemoLines() const {
    const QString text = form_->Memo->toPlainText();
    Lines lines;
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
    return lines;
  }

  void SetText(QLineEdit* edit, const std::string& text) {
    edit->setText(QString::fromStdString(text));
  }

  // A small favorites tree: one folder with a shortcut, one shortcut at top.
  std::string MakeTree() {
    WriteFile(dir_ / "fav/Links/Mail.url", pindrel_testing::ShortcutText("https://mail.example/"));
    WriteFile(dir_ / "fav/Start.url", pindrel_testing::ShortcutText("https://start.example/?a=1&b=2"));
    return dir_ / "fav";
  }

  const Lines kTreeLines = {"   *Links", "     Mail", "     =  https://mail.example/",
                            " Start", " =  https://start.example/?a=1&b=2"};

  TempDir dir_;
  FakeSaveDialog* save_ = nullptr;
  FakeFolderBrowser* browse_ = nullptr;
  FakeSaveDialog* export_ = nullptr;
  FakeSaveDialog* tree_page_ = nullptr;
  HookedDisk* disk_ = nullptr;
  std::unique_ptr<TFormMain> form_;
};

TEST_F(Window, StartsWithTheHomeFoldersDefaultsAndTheFolderSelected) {
  const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
  EXPECT_EQ(form_->windowTitle(), "Quorvane");
  EXPECT_EQ(form_->EDir->text(), home + "/Favorites");
  EXPECT_EQ(form_->EHTMLFile->text(), home + "/IEFavorites.htm");
  EXPECT_TRUE(MemoLines().empty());
  EXPECT_EQ(QApplication::focusWidget(), form_->EDir);
  // Typing replaces the folder, and the next Scan walks what was typed.
  const std::string tree = MakeTree();
  QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(tree));
  EXPECT_EQ(form_->EDir->text().toStdString(), tree);
  QTest::mouseClick(form_->BtnScan, Qt::LeftButton);
  EXPECT_EQ(MemoLines(), kTreeLines);
}

TEST_F(Window, StartsWithTheFolderItIsGiven) {
  const std::string tree = MakeTree();
  Make(tree);
  EXPECT_EQ(form_->EDir->text().toStdString(), tree);
  EXPECT_EQ(form_->EDir->selectedText().toStdString(), tree);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(MemoLines(), kTreeLines);
}

// The hints are part of the window: four controls have one, no other.
TEST_F(Window, HintsOnTheFourControlsOnly) {
  const struct {
    QWidget* w;
    const char* hint;
  } kCases[] = {
      {form_->SBDir, "Select Favorites directory"},
      {form_->SBFile, "Select HTML output"},
      {form_->BtnScan, "Only scans for URLs in Favorites directory"},
      {form_->BtnGenerate, "Generates HTML code"},
      {form_->EDir, ""}, {form_->EHTMLFile, ""}, {form_->Label1, ""},
      {form_->Label2, ""}, {form_->Memo, ""}, {form_->LeftPanel, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.w->toolTip(), c.hint) << c.w->metaObject()->className();
  }
  // A screen reader tells of the edit boxes the key that opens their pickers.
  EXPECT_EQ(form_->EDir->accessibleDescription(), "F4: choose a folder");
  EXPECT_EQ(form_->EHTMLFile->accessibleDescription(), "F4: choose a file");
}

// Below the menu bar, the window's area is 630 x 439 as it opens: the panel
// on the left, the listing beside it.
TEST_F(Window, OpensWithItsAreaBelowTheMenu) {
  const int menu = form_->MainMenu->height();
  EXPECT_GT(menu, 0);
  EXPECT_EQ(form_->MainMenu->geometry(), QRect(0, 0, 630, menu));
  EXPECT_EQ(form_->LeftPanel->geometry(), QRect(0, menu, 182, 439));
  EXPECT_EQ(form_->Memo->geometry(), QRect(182, menu, 448, 439));
}

TEST_F(Window, ResizingGrowsOnlyTheMemo) {
  const int menu = form_->MainMenu->height();
  form_->resize(900, 600 + menu);
  QApplication::processEvents();
  EXPECT_EQ(form_->LeftPanel->geometry(), QRect(0, menu, 182, 600));
  EXPECT_EQ(form_->Memo->geometry(), QRect(182, menu, 718, 600));
  EXPECT_EQ(form_->BtnGenerate->geometry(), QRect(94, 172, 78, 26));
  EXPECT_EQ(form_->SBFile->geometry(), QRect(147, 96, 25, 25));
}

TEST_F(Window, ScanListsTheTreeAndASecondScanAppends) {
  SetText(form_->EDir, MakeTree());
  QTest::mouseClick(form_->BtnScan, Qt::LeftButton);
  EXPECT_EQ(MemoLines(), kTreeLines);
  QTest::mouseClick(form_->BtnScan, Qt::LeftButton);
  Lines twice = kTreeLines;
  twice.insert(twice.end(), kTreeLines.begin(), kTreeLines.end());
  EXPECT_EQ(MemoLines(), twice);
  // A folder that does not exist appends nothing, and says so.
  SetText(form_->EDir, dir_ / "missing");
  {
    BoxWatcher watcher;
    QTest::mouseClick(form_->BtnScan, Qt::LeftButton);
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].text.toStdString(),
              "Cannot read folder '" + dir_ / "missing" + "': No such file or directory.");
  }
  EXPECT_EQ(MemoLines(), twice);
}

// Names and URLs from Windows machines that wrote their code page, not
// UTF-8, show as their characters, as on the page; UTF-8 stays as it is.
TEST_F(Window, ScanShowsCodePageBytesAsTheirCharacters) {
  WriteFile(dir_ / "fav/M\xFCller.url",
            pindrel_testing::ShortcutText("http://caf\xE9.example/"));
  WriteFile(dir_ / "fav/\xE6\x97\xA5\xE6\x9C\xAC.url",
            pindrel_testing::ShortcutText("https://\xE6\x97\xA5.example/"));
  SetText(form_->EDir, dir_ / "fav");
  QTest::mouseClick(form_->BtnScan, Qt::LeftButton);
  EXPECT_EQ(form_->Memo->toPlainText(),
            QString::fromUtf8(" M\xC3\xBCller\n =  http://caf\xC3\xA9.example/\n"
                              " \xE6\x97\xA5\xE6\x9C\xAC\n =  https://\xE6\x97\xA5.example/"));
}

TEST_F(Window, ScanLeavesTheCaretAfterTheLastLine) {
  SetText(form_->EDir, MakeTree());
  form_->Memo->selectAll();
  QTest::mouseClick(form_->BtnScan, Qt::LeftButton);
  EXPECT_TRUE(form_->Memo->textCursor().atEnd());
  EXPECT_FALSE(form_->Memo->textCursor().hasSelection());
}

TEST_F(Window, TheDefaultMarkFollowsTheFocusedPushButton) {
  const struct {
    QWidget* focus;
    bool scan_default;
    bool generate_default;
  } kCases[] = {
      {form_->EDir, true, false},       {form_->BtnGenerate, false, true},
      {form_->Memo, true, false},       {form_->EHTMLFile, true, false},
      {form_->BtnScan, true, false},    {form_->EDir, true, false},
  };
  for (const auto& c : kCases) {
    c.focus->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(form_->BtnScan->isDefault(), c.scan_default)
        << c.focus->metaObject()->className();
    EXPECT_EQ(form_->BtnGenerate->isDefault(), c.generate_default)
        << c.focus->metaObject()->className();
  }
}

TEST_F(Window, EnterRunsTheDefaultOrTheFocusedButtonAndEscDoesNothing) {
  SetText(form_->EDir, MakeTree());
  SetText(form_->EHTMLFile, dir_ / "page.htm");
  BoxWatcher watcher;
  const struct {
    QWidget* focus;
    int key;
    size_t memo_lines;  // after the key
    size_t boxes;       // success boxes after the key
  } kCases[] = {
      {form_->EDir, Qt::Key_Return, 5, 0},
      {form_->EHTMLFile, Qt::Key_Enter, 10, 0},
      {form_->BtnScan, Qt::Key_Return, 15, 0},
      {form_->BtnGenerate, Qt::Key_Return, 15, 1},
      {form_->Memo, Qt::Key_Return, 15, 1},
      {form_->EDir, Qt::Key_Escape, 15, 1},
      {form_->BtnGenerate, Qt::Key_Escape, 15, 1},
      {form_->Memo, Qt::Key_Escape, 15, 1},
  };
  for (const auto& c : kCases) {
    c.focus->setFocus();
    QTest::keyClick(c.focus, static_cast<Qt::Key>(c.key));
    EXPECT_EQ(MemoLines().size(), c.memo_lines) << c.focus->metaObject()->className();
    EXPECT_EQ(watcher.boxes.size(), c.boxes);
    EXPECT_TRUE(form_->isVisible());
  }
  EXPECT_EQ(ReadFile(dir_ / "page.htm").substr(0, 7), "<html><");
}

TEST_F(Window, TabVisitsTheControlsInOrderAndSkipsTheSpeedButtons) {
  form_->EDir->setFocus();
  const QWidget* kOrder[] = {form_->EHTMLFile, form_->BtnScan, form_->BtnGenerate,
                             form_->Memo, form_->EDir};
  for (const QWidget* next : kOrder) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next)
        << QApplication::focusWidget()->metaObject()->className();
  }
  EXPECT_EQ(form_->SBDir->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form_->SBFile->focusPolicy(), Qt::NoFocus);
}

// The picture buttons take no focus, so the keyboard reaches the pickers from
// their edit boxes, as a combo box opens its list: F4 or Alt+Down.
TEST_F(Window, F4AndAltDownInAnEditBoxOpenItsPicker) {
  const struct {
    QLineEdit* box;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    size_t browsed, saved;  // pickers run so far
  } kCases[] = {
      {form_->EDir, Qt::Key_F4, Qt::NoModifier, 1, 0},
      {form_->EDir, Qt::Key_Down, Qt::AltModifier, 2, 0},
      {form_->EHTMLFile, Qt::Key_F4, Qt::NoModifier, 2, 1},
      {form_->EHTMLFile, Qt::Key_Down, Qt::AltModifier, 2, 2},
      {form_->EDir, Qt::Key_Down, Qt::NoModifier, 2, 2},  // Down alone: no
      {form_->EDir, Qt::Key_F4, Qt::ControlModifier, 2, 2},
  };
  for (const auto& c : kCases) {
    c.box->setFocus();
    QTest::keyClick(c.box, c.key, c.modifiers);
    EXPECT_EQ(browse_->seen.size(), c.browsed) << c.key << " " << c.modifiers;
    EXPECT_EQ(save_->seen.size(), c.saved) << c.key << " " << c.modifiers;
  }
  // A picked folder comes back into the box, which keeps the focus.
  browse_->confirm = true;
  browse_->chosen = dir_.path() + "/";
  form_->EDir->setFocus();
  QTest::keyClick(form_->EDir, Qt::Key_F4);
  EXPECT_EQ(form_->EDir->text().toStdString(), dir_.path() + "/");
  EXPECT_EQ(QApplication::focusWidget(), form_->EDir);
}

// The menu's export writes what `pindrel-cli export` writes for the same
// folder, starting beside the page, and says where the links went.
TEST_F(Window, MenuExportWritesWhatTheCommandLineWrites) {
  const std::string tree = MakeTree();
  WriteFile(tree + "/Links/caf\xE9 & <co>.url", pindrel_testing::ShortcutText("http://x/?a=1&b=\xE9"));
  SetText(form_->EDir, tree);
  SetText(form_->EHTMLFile, dir_ / "out/page.htm");
  export_->confirm = true;
  export_->chosen = dir_ / "bookmarks.html";
  {
    BoxWatcher watcher;
    form_->MIExport->trigger();
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].title, "Information");
    EXPECT_EQ(watcher.boxes[0].text.toStdString().rfind(
                  "3 links exported to '" + dir_ / "bookmarks.html" + "'.", 0),
              0u)
        << watcher.boxes[0].text.toStdString();
  }
  EXPECT_EQ(export_->seen, (Lines{dir_ / "out/bookmarks.html"}));
  const pindrel_testing::ProcessResult cli = pindrel_testing::RunProcess(
      {PINDREL_CLI, "export", tree, dir_ / "cli.html"});
  ASSERT_EQ(cli.exit_code, 0) << cli.err;
  EXPECT_EQ(ReadFile(dir_ / "bookmarks.html"), ReadFile(dir_ / "cli.html"));
  // Cancelled, it writes nothing. A folder that cannot be walked is refused
  // before a file is asked for.
  export_->confirm = false;
  form_->MIExport->trigger();
  EXPECT_EQ(export_->seen.size(), 2u);
  SetText(form_->EDir, dir_ / "missing");
  {
    BoxWatcher watcher;
    form_->MIExport->trigger();
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].text.toStdString().rfind("Cannot read folder '", 0), 0u);
  }
  EXPECT_EQ(export_->seen.size(), 2u);
}

// The menu's tree page is what `pindrel-cli generate --style=tree` writes.
TEST_F(Window, MenuTreePageWritesWhatTheCommandLineWrites) {
  const std::string tree = MakeTree();
  SetText(form_->EDir, tree);
  SetText(form_->EHTMLFile, dir_ / "page.htm");
  tree_page_->confirm = true;
  tree_page_->chosen = dir_ / "tree.html";
  {
    BoxWatcher watcher;
    form_->MITreePage->trigger();
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].text.toStdString(),
              "The tree page of 2 links is in '" + dir_ / "tree.html" +
                  "'.\n\nOpen it in the browser now?");
    EXPECT_EQ(watcher.boxes[0].buttons, 2);
  }
  EXPECT_EQ(tree_page_->seen, (Lines{dir_ / "favorites.html"}));
  const pindrel_testing::ProcessResult cli = pindrel_testing::RunProcess(
      {PINDREL_CLI, "generate", "--style=tree", tree, dir_ / "cli.html"});
  ASSERT_EQ(cli.exit_code, 0) << cli.err;
  EXPECT_EQ(ReadFile(dir_ / "tree.html"), ReadFile(dir_ / "cli.html"));
}

// Open page is there only while the page is, and hands the page to the
// desktop's browser.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened.push_back(url); }
};

TEST_F(Window, OpenPageIsThereOnlyWhileThePageIs) {
  UrlRecorder recorder;
  QDesktopServices::setUrlHandler("file", &recorder, "Open");
  const std::string page = dir_ / "page.htm";
  SetText(form_->EHTMLFile, page);
  QMenu* file = form_->MainMenu->actions().first()->menu();
  emit file->aboutToShow();
  EXPECT_FALSE(form_->MIOpenPage->isEnabled());
  WriteFile(page, "<html></html>");
  emit file->aboutToShow();
  EXPECT_TRUE(form_->MIOpenPage->isEnabled());
  form_->MIOpenPage->trigger();
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(recorder.opened.size(), 1u);
  EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(QString::fromStdString(page)));
}

// The tree page's box offers to open it; Open page opens the page last
// written, tree or classic.
TEST_F(Window, OpenPageOpensThePageLastWritten) {
  UrlRecorder recorder;
  QDesktopServices::setUrlHandler("file", &recorder, "Open");
  SetText(form_->EDir, MakeTree());
  const std::string page = dir_ / "page.htm", tree = dir_ / "tree.html";
  SetText(form_->EHTMLFile, page);
  tree_page_->confirm = true;
  tree_page_->chosen = tree;
  {
    BoxWatcher watcher;
    watcher.press_default = true;  // Yes, open it
    form_->MITreePage->trigger();
    ASSERT_EQ(watcher.boxes.size(), 1u);
  }
  form_->MIOpenPage->trigger();
  {
    BoxWatcher watcher;  // Generate's box
    form_->BtnGenerate->click();
  }
  form_->MIOpenPage->trigger();
  QDesktopServices::unsetUrlHandler("file");
  const QUrl tree_url = QUrl::fromLocalFile(QString::fromStdString(tree));
  EXPECT_EQ(recorder.opened,
            (std::vector<QUrl>{tree_url, tree_url,
                               QUrl::fromLocalFile(QString::fromStdString(page))}));
}

TEST_F(Window, AboutAndExitAreInTheMenuWithTheirAccessKeys) {
  const QList<QAction*> menus = form_->MainMenu->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), "&File");
  EXPECT_EQ(menus[1]->text(), "&Help");
  QStringList items;
  for (const QAction* a : menus[0]->menu()->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"&Export bookmarks...", "Generate &tree page...", "&Open page",
                                "", "E&xit"}));
  // Alt+F opens the File menu from anywhere in the window, an edit box too.
  form_->EDir->setFocus();
  QTest::keyClick(form_->EDir, Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(QApplication::activePopupWidget(), menus[0]->menu());
  if (QApplication::activePopupWidget() != nullptr) {
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
  }
  {
    BoxWatcher watcher;
    form_->MIAbout->trigger();
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].title, "About Pindrel");
    EXPECT_EQ(watcher.boxes[0].text.toStdString(), form::AboutText());
  }
  // The panel's controls keep no access keys of their own.
  for (const QAbstractButton* b :
       std::initializer_list<const QAbstractButton*>{form_->BtnScan, form_->BtnGenerate}) {
    EXPECT_FALSE(b->text().contains('&')) << b->text().toStdString();
  }
  form_->MIExit->trigger();
  EXPECT_FALSE(form_->isVisible());
}

// However large the scale, the window, frame and all, stays on the screen.
// Registered a second time to run at scale 2, where 630 x 439 no longer fits
// the offscreen screen.
TEST_F(Window, FitsTheScreensAvailableArea) {
  form_->hide();
  CentreOnScreen(form_.get());
  form_->show();
  QApplication::processEvents();
  const QRect area = form_->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(form_->frameGeometry()))
      << "window " << form_->frameGeometry().width() << "x"
      << form_->frameGeometry().height() << " on " << area.width() << "x" << area.height();
  EXPECT_EQ(form_->LeftPanel->width(), 182);
  EXPECT_TRUE(form_->BtnGenerate->isVisibleTo(form_.get()));
}

TEST_F(Window, GenerateWritesThePageAndReportsSuccess) {
  SetText(form_->EDir, MakeTree());
  const std::string page = dir_ / "page.htm";
  SetText(form_->EHTMLFile, page);
  BoxWatcher watcher;
  QTest::mouseClick(form_->BtnGenerate, Qt::LeftButton);
  ASSERT_EQ(watcher.boxes.size(), 1u);
  const BoxSeen& box = watcher.boxes[0];
  EXPECT_EQ(box.title, "Information");
  EXPECT_EQ(box.text, "HTML page succesfully generated.");
  EXPECT_EQ(box.icon, QMessageBox::Information);
  EXPECT_EQ(box.buttons, 1);
  EXPECT_TRUE(box.ok_is_default_and_escape);
  EXPECT_FALSE(box.busy_cursor);
  EXPECT_EQ(ReadFile(page),
            "<html><head><title>My Favorites</title>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
            "</head>\r\n"
            "<p><font size=5><strong>Links</strong></font></p>\r\n"
            "<p><a href=\"https://mail.example/\">Mail</a></p>\r\n"
            "<p><font size=5><strong>Miscellaneous</strong></font></p>\r\n"
            "<p><a href=\"https://start.example/?a=1&amp;b=2\">Start</a></p>\r\n"
            "</body></html>\r\n");
  EXPECT_TRUE(MemoLines().empty());  // a Generate leaves the listing alone
}

TEST_F(Window, FailedGenerateShowsTheErrorWithAFullStopAndNoSuccess) {
  SetText(form_->EDir, MakeTree());
  SetText(form_->EHTMLFile, dir_ / "missing/page.htm");
  {
    BoxWatcher watcher;
    QTest::mouseClick(form_->BtnGenerate, Qt::LeftButton);
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].title, "Pindrel");
    EXPECT_EQ(watcher.boxes[0].text.toStdString(),
              "Invalid filename.\n'" + dir_ / "missing/page.htm" +
                  "': No such file or directory");
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(watcher.boxes[0].buttons, 1);
    EXPECT_TRUE(watcher.boxes[0].ok_is_default_and_escape);
    EXPECT_FALSE(watcher.boxes[0].busy_cursor);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(form_->isVisible());
  // The window goes on: a Scan lists, and a Generate to a good path succeeds.
  QTest::mouseClick(form_->BtnScan, Qt::LeftButton);
  EXPECT_EQ(MemoLines(), kTreeLines);
  SetText(form_->EHTMLFile, dir_ / "page.htm");
  BoxWatcher watcher;
  QTest::mouseClick(form_->BtnGenerate, Qt::LeftButton);
  ASSERT_EQ(watcher.boxes.size(), 1u);
  EXPECT_EQ(watcher.boxes[0].title, "Information");
}

TEST_F(Window, PickersFillTheEditBoxesOrChangeNothing) {
  const std::string home = qgetenv("HOME").toStdString();
  browse_->chosen = "/srv/favorites/";
  save_->chosen = "/srv/out/page.htm";
  QTest::mouseClick(form_->SBDir, Qt::LeftButton);  // cancelled
  QTest::mouseClick(form_->SBFile, Qt::LeftButton);
  EXPECT_EQ(form_->EDir->text().toStdString(), home + "/Favorites");
  EXPECT_EQ(form_->EHTMLFile->text().toStdString(), home + "/IEFavorites.htm");
  browse_->confirm = save_->confirm = true;
  QTest::mouseClick(form_->SBDir, Qt::LeftButton);
  QTest::mouseClick(form_->SBFile, Qt::LeftButton);
  EXPECT_EQ(form_->EDir->text(), "/srv/favorites/");
  EXPECT_EQ(form_->EHTMLFile->text(), "/srv/out/page.htm");
  // Each picker started from what its edit box held.
  EXPECT_EQ(browse_->seen, (Lines{home + "/Favorites", home + "/Favorites"}));
  EXPECT_EQ(save_->seen, (Lines{home + "/IEFavorites.htm", home + "/IEFavorites.htm"}));
  QTest::mouseClick(form_->SBDir, Qt::LeftButton);
  EXPECT_EQ(browse_->seen.back(), "/srv/favorites/");
}

TEST_F(Window, PickedFolderIsWhatTheNextScanWalks) {
  browse_->confirm = true;
  browse_->chosen = MakeTree() + "/";
  QTest::mouseClick(form_->SBDir, Qt::LeftButton);
  QTest::mouseClick(form_->BtnScan, Qt::LeftButton);
  EXPECT_EQ(MemoLines(), kTreeLines);
}

TEST_F(Window, ActionsRunUnderTheBusyCursorAndLetNoInputThrough) {
  const QString start_text = QString::fromStdString(MakeTree());
  SetText(form_->EDir, start_text.toStdString());
  // At its first search the walk finds a key press waiting for the folder
  // box; at every search it notes the cursor and the box's text.
  std::vector<bool> busy;
  std::vector<QString> texts;
  disk_->on_search = [&] {
    if (busy.empty()) {
      QCoreApplication::postEvent(
          form_->EDir, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
    }
    busy.push_back(QApplication::overrideCursor() != nullptr &&
                   QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    texts.push_back(form_->EDir->text());
  };
  const struct {
    QPushButton* button;
    std::string page;  // the output file
    size_t boxes;
  } kCases[] = {
      {form_->BtnScan, dir_ / "page.htm", 0},
      {form_->BtnGenerate, dir_ / "page.htm", 1},
      {form_->BtnGenerate, dir_ / "missing/page.htm", 1},  // fails at the end
  };
  for (const auto& c : kCases) {
    SetText(form_->EHTMLFile, c.page);
    SetText(form_->EDir, start_text.toStdString());
    busy.clear();
    texts.clear();
    BoxWatcher watcher;
    c.button->click();
    const std::string where = c.button->text().toStdString() + " " + c.page;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << where;
    if (c.page.find("missing") != std::string::npos) {
      EXPECT_TRUE(busy.empty()) << where;  // the page could not be created
    } else {
      ASSERT_FALSE(busy.empty()) << where;
      EXPECT_EQ(std::count(busy.begin(), busy.end(), true),
                static_cast<long>(busy.size())) << where;
      EXPECT_EQ(std::count(texts.begin(), texts.end(), start_text),
                static_cast<long>(texts.size())) << where;
    }
    EXPECT_EQ(watcher.boxes.size(), c.boxes) << where;
    for (const BoxSeen& box : watcher.boxes) EXPECT_FALSE(box.busy_cursor) << where;
    // Once the action is over, the key press waiting all along arrives.
    QApplication::processEvents();
    if (!busy.empty()) {
      EXPECT_EQ(form_->EDir->text(), start_text + "x") << where;
    }
  }
}

// A style that has pictures on dialog buttons, as some desktops' have.
class ButtonPicturesStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

TEST_F(Window, MessageBoxesStandInTheMiddleOfTheScreenWithAWordsOnlyOk) {
  SetText(form_->EDir, MakeTree());
  const QString style = QApplication::style()->name();
  QApplication::setStyle(new ButtonPicturesStyle());
  // The window is moved off centre, as a user may have; the boxes are still
  // centred on the screen, frame and all.
  form_->move(20, 30);
  BoxWatcher watcher;
  for (const std::string& page : {dir_ / "page.htm", dir_ / "missing/page.htm"}) {
    SetText(form_->EHTMLFile, page);
    QTest::mouseClick(form_->BtnGenerate, Qt::LeftButton);
  }
  QApplication::setStyle(style);
  ASSERT_EQ(watcher.boxes.size(), 2u);
  EXPECT_EQ(watcher.boxes[0].title, "Information");
  EXPECT_EQ(watcher.boxes[1].title, "Pindrel");
  for (const BoxSeen& box : watcher.boxes) {
    EXPECT_TRUE(Centred(box.frame, box.screen)) << box.title.toStdString();
    EXPECT_NE(box.frame, box.screen);
    EXPECT_FALSE(box.ok_has_picture) << box.title.toStdString();
  }
}

// The button painted as it stands, at the screen's scale.
QImage Picture(QWidget* widget) { return widget->grab().toImage(); }

TEST_F(Window, AFocusedPushButtonLooksUnlikeTheDefaultOneInEveryStyle) {
  const QString app_style = QApplication::style()->name();
  for (const QString& style : QStyleFactory::keys()) {
    QApplication::setStyle(style);
    Make();
    form_->EDir->setFocus();
    const QImage scan_default = Picture(form_->BtnScan);
    const QImage generate_plain = Picture(form_->BtnGenerate);
    // Reached by the mouse, then by the keyboard.
    for (const Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::TabFocusReason}) {
      form_->EDir->setFocus(reason);
      form_->BtnScan->setFocus(reason);
      ASSERT_TRUE(form_->BtnScan->isDefault());
      EXPECT_NE(Picture(form_->BtnScan), scan_default)
          << style.toStdString() << " reason " << reason;
      form_->BtnGenerate->setFocus(reason);
      EXPECT_NE(Picture(form_->BtnGenerate), generate_plain)
          << style.toStdString() << " reason " << reason;
    }
  }
  QApplication::setStyle(app_style);
}

// The glyph of `strip` (enabled: the left image) with the strip's lower-left
// colour taken out.
QImage StripGlyph(const QString& strip_resource, bool enabled) {
  const QImage strip = QImage(strip_resource).convertToFormat(QImage::Format_ARGB32);
  QImage glyph = strip.copy(enabled ? 0 : 16, 0, 16, 16);
  const QRgb background = strip.pixel(0, 15);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (glyph.pixel(x, y) == background) glyph.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
  }
  return glyph;
}

// `widget` painted on an image of `ratio` device pixels to the pixel.
QImage Render(QWidget* widget, qreal ratio) {
  QImage image(widget->size() * ratio, QImage::Format_ARGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::magenta);
  widget->render(&image);
  return image;
}

// Whether `picture` holds `glyph` with each glyph pixel a scale x scale
// square of its colour, where `glyph` is transparent the same pixels as
// `plain`, a button without a picture.
bool HoldsGlyph(const QImage& picture, const QImage& plain, const QImage& glyph,
                int scale) {
  const int side = 16 * scale;
  for (int top = 0; top + side <= picture.height(); ++top) {
    for (int left = 0; left + side <= picture.width(); ++left) {
      bool match = true;
      for (int y = 0; match && y < side; ++y) {
        for (int x = 0; match && x < side; ++x) {
          const QRgb want = glyph.pixel(x / scale, y / scale);
          const QRgb seen = picture.pixel(left + x, top + y);
          match = qAlpha(want) == 0 ? seen == plain.pixel(left + x, top + y)
                                    : seen == want;
        }
      }
      if (match) return true;
    }
  }
  return false;
}

TEST_F(Window, GlyphsStayCrispAtEveryScale) {
  const struct {
    qreal ratio;
    int scale;  // screen pixels to a glyph pixel
  } kCases[] = {{1, 1}, {1.25, 1}, {1.5, 1}, {1.75, 2}, {2, 2}, {2.5, 2}, {3, 3}};
  QToolButton plain(form_->LeftPanel);
  plain.setGeometry(form_->SBDir->geometry());
  plain.show();
  const struct {
    SpeedButton* button;
    const char* strip;
  } kButtons[] = {{form_->SBDir, ":/glyphs/folder.bmp"},
                  {form_->SBFile, ":/glyphs/disk.bmp"}};
  for (const auto& b : kButtons) {
    for (const bool enabled : {true, false}) {
      b.button->setEnabled(enabled);
      plain.setEnabled(enabled);
      for (const auto& c : kCases) {
        EXPECT_TRUE(HoldsGlyph(Render(b.button, c.ratio), Render(&plain, c.ratio),
                               StripGlyph(b.strip, enabled), c.scale))
            << b.strip << (enabled ? " enabled" : " disabled") << " at " << c.ratio;
      }
    }
  }
}

// Plays the user of the next file dialog: `act` looks at it and accepts or
// rejects it. Whatever `act` does, the dialog is closed, so a failing check
// never leaves a test waiting on it.
class DialogUser {
 public:
  explicit DialogUser(std::function<void(QFileDialog*)> act) : act_(std::move(act)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      if (!acted_) {
        acted_ = true;
        act_(dialog);
      }
      if (dialog->isVisible()) dialog->reject();
    });
    timer_.start();
  }

 private:
  std::function<void(QFileDialog*)> act_;
  bool acted_ = false;
  QTimer timer_;
};

// The real pickers, with a stand-in for the user.
TEST(RealPickers, SaveDialogTakesATypedNameAndAddsTheExtension) {
  TempDir dir;
  QWidget owner;
  std::unique_ptr<SaveDialog> save = MakeSaveDialog(&owner);
  save->FileName = "page.htm";  // no folder: starts in the home folder
  QString start_dir, filter;
  bool confirms_overwrite = true;
  QString default_suffix;
  DialogUser user([&](QFileDialog* dialog) {
    start_dir = dialog->directory().absolutePath();
    filter = dialog->selectedNameFilter();
    confirms_overwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    default_suffix = dialog->defaultSuffix();
    dialog->setDirectory(QString::fromStdString(dir.path()));
    // The user types a name without an extension.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (name == nullptr) return;  // not accepted: Execute() reports false
    name->setText("chosen");
    static_cast<QDialog*>(dialog)->accept();
  });
  ASSERT_TRUE(save->Execute());
  EXPECT_EQ(start_dir, QDir::homePath());
  EXPECT_TRUE(filter.startsWith("HTML files (*.htm;*.html)")) << filter.toStdString();
  EXPECT_FALSE(confirms_overwrite);
  EXPECT_EQ(default_suffix, "htm");
  EXPECT_EQ(save->FileName, dir / "chosen.htm");
}

TEST(RealPickers, FolderBrowserGivesTheFolderWithAFinalSlashOrNothing) {
  TempDir dir;
  pindrel_testing::MakeDirs(dir / "fav");
  QWidget owner;
  std::unique_ptr<FolderBrowser> browse = MakeFolderBrowser(&owner);
  browse->Selection = dir / "fav/";
  QString title, start_dir;
  bool dirs_only = false;
  DialogUser user([&](QFileDialog* dialog) {
    title = dialog->windowTitle();
    start_dir = dialog->directory().absolutePath();
    dirs_only = dialog->fileMode() == QFileDialog::Directory &&
                dialog->testOption(QFileDialog::ShowDirsOnly);
    static_cast<QDialog*>(dialog)->accept();
  });
  ASSERT_TRUE(browse->Execute());
  EXPECT_EQ(title, "Select source favorites directory:");
  EXPECT_EQ(start_dir.toStdString(), dir / "fav");
  EXPECT_TRUE(dirs_only);
  EXPECT_EQ(browse->Selection, dir / "fav/");

  DialogUser cancelling([](QFileDialog*) {});
  EXPECT_FALSE(browse->Execute());
  EXPECT_EQ(browse->Selection, "");
}

TEST(RealPickers, KeepTheirStateFromOneDialogToTheNext) {
  TempDir dir;
  pindrel_testing::MakeDirs(dir / "fav");
  QWidget owner;
  std::unique_ptr<FolderBrowser> browse = MakeFolderBrowser(&owner);
  std::unique_ptr<SaveDialog> save = MakeSaveDialog(&owner);
  browse->Selection = dir / "fav/";
  {
    DialogUser user([](QFileDialog* dialog) {
      dialog->setViewMode(QFileDialog::List);
      static_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_TRUE(browse->Execute());
  }
  QStringList history;
  QFileDialog::ViewMode view = QFileDialog::Detail;
  DialogUser user([&](QFileDialog* dialog) {
    history = dialog->history();
    view = dialog->viewMode();
  });
  save->FileName = "page.htm";
  EXPECT_FALSE(save->Execute());
  EXPECT_TRUE(history.contains(QString::fromStdString(dir / "fav")))
      << history.join(", ").toStdString();
  EXPECT_EQ(view, QFileDialog::List);
}

// The files and folders under `folder`, for a message.
std::string Contents(const std::string& folder) {
  std::string found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    found += entry.path().string() + "\n";
  }
  return found;
}

TEST(RealPickers, WriteNothingIntoTheHomeFolder) {
  // The tests above, run again by a test program of their own whose home
  // and configuration folder are one new empty folder.
  TempDir home;
  pindrel_testing::ProcessOptions options;
  options.env = {"PINDREL_TEST_HOME=" + home.path()};
  const pindrel_testing::ProcessResult run = pindrel_testing::RunProcess(
      {"/proc/self/exe", "--gtest_filter=RealPickers.*-*WriteNothing*"}, options);
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 3 tests"), std::string::npos) << run.out;
  EXPECT_EQ(Contents(home.path()), "");
}

TEST(ApplicationIcon, ComesInEveryShippedSize) {
  const QList<QSize> sizes = ApplicationIcon().availableSizes();
  for (const int side : {16, 32, 48, 64, 128, 256}) {
    EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
  }
}

TEST(WithFinalSlash, AddsOneSlashWhereNoneEnds) {
  const struct { const char* in; const char* want; } kCases[] = {
      {"/home/me/fav", "/home/me/fav/"}, {"/", "/"}, {"/a/", "/a/"}, {"", ""}};
  for (const auto& c : kCases) EXPECT_EQ(WithFinalSlash(c.in), c.want) << c.in;
}

// The offscreen platform cannot pass a window's size limits on, and says so
// at every change of them; everything else Qt says is let through.
QtMessageHandler qt_messages = nullptr;
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context,
                    const QString& message) {
  if (message == "This plugin does not support propagateSizeHints()") return;
  qt_messages(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests, as the build does to register them, needs no window
  // system.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // No test may write into the real home: HOME and XDG_CONFIG_HOME are one
  // new folder, or the one PINDREL_TEST_HOME names; Qt's runtime folder is
  // another.
  TempDir own_home;
  TempDir runtime;
  const QByteArray home = qEnvironmentVariableIsEmpty("PINDREL_TEST_HOME")
                              ? QByteArray::fromStdString(own_home.path())
                              : qgetenv("PINDREL_TEST_HOME");
  qputenv("HOME", home);
  qputenv("XDG_CONFIG_HOME", home);
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path()));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  qt_messages = qInstallMessageHandler(QuietOffscreen);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

#include "FormMainUnit_test.moc"
