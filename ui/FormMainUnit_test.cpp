// Drives the real window under the offscreen platform.

#include "FormMainUnit.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "application.h"
#include "testing.h"

namespace {

using pindrel_testing::ReadFile;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;
using Lines = std::vector<std::string>;

class FakeSaveDialog : public SaveDialog {
 public:
  bool Execute() override {
    seen.push_back(FileName);
    if (confirm) FileName = chosen;
    return confirm;
  }
  bool confirm = false;
  std::string chosen;
  std::vector<std::string> seen;  // FileName at each Execute()
};

class FakeFolderBrowser : public FolderBrowser {
 public:
  bool Execute() override {
    seen.push_back(Selection);
    Selection = confirm ? chosen : "";
    return confirm;
  }
  bool confirm = false;
  std::string chosen;
  std::vector<std::string> seen;
};

// What a modal box showed before the watcher closed it.
struct BoxSeen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  bool ok_is_default_and_escape = false;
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
      BoxSeen seen{box->windowTitle(), box->text(), box->icon(),
                   static_cast<int>(box->buttons().size()), false};
      QAbstractButton* ok = box->button(QMessageBox::Ok);
      seen.ok_is_default_and_escape =
          ok && box->defaultButton() == ok && box->escapeButton() == ok;
      boxes.push_back(seen);
      QTest::keyClick(box, Qt::Key_Escape);  // the escape button closes it
    });
    timer_.start();
  }
  std::vector<BoxSeen> boxes;

 private:
  QTimer timer_;
};

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    auto save = std::make_unique<FakeSaveDialog>();
    auto browse = std::make_unique<FakeFolderBrowser>();
    save_ = save.get();
    browse_ = browse.get();
    form_ = std::make_unique<TFormMain>(std::move(save), std::move(browse));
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
  std::unique_ptr<TFormMain> form_;
};

TEST_F(Window, StartsWithItsDefaultsAndTheFocusInTheDirectoryBox) {
  EXPECT_EQ(form_->windowTitle(), "Quorvane");
  EXPECT_EQ(form_->EDir->text(), "C:\\Windows\\Favorites");
  EXPECT_EQ(form_->EHTMLFile->text(), "C:\\IEFavorites.htm");
  EXPECT_TRUE(MemoLines().empty());
  EXPECT_EQ(QApplication::focusWidget(), form_->EDir);
}

TEST_F(Window, ControlsStandWhereTheLayoutPutsThem) {
  EXPECT_EQ(form_->size(), QSize(630, 439));
  const struct {
    QWidget* w;
    QRect want;
  } kCases[] = {
      {form_->LeftPanel, {0, 0, 182, 439}},   {form_->Memo, {182, 0, 448, 439}},
      {form_->EDir, {8, 40, 137, 24}},        {form_->SBDir, {147, 40, 25, 25}},
      {form_->EHTMLFile, {8, 96, 137, 24}},   {form_->SBFile, {147, 96, 25, 25}},
      {form_->BtnScan, {8, 172, 78, 26}},     {form_->BtnGenerate, {94, 172, 78, 26}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.w->geometry(), c.want) << c.w->metaObject()->className();
  }
  EXPECT_EQ(form_->Label1->pos(), QPoint(8, 18));
  EXPECT_EQ(form_->Label2->pos(), QPoint(8, 76));
  EXPECT_EQ(form_->Label1->text(), "Favorites directory:");
  EXPECT_EQ(form_->Label2->text(), "Output file:");
  EXPECT_EQ(form_->BtnScan->text(), "Scan");
  EXPECT_EQ(form_->BtnGenerate->text(), "Generate");
  EXPECT_EQ(form_->Memo->font().pixelSize(), 13);
  EXPECT_EQ(form_->font().pixelSize(), 12);
}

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
  for (const auto& c : kCases) EXPECT_EQ(c.w->toolTip(), c.hint);
}

TEST_F(Window, ResizingGrowsOnlyTheMemo) {
  form_->resize(900, 600);
  QApplication::processEvents();
  EXPECT_EQ(form_->LeftPanel->geometry(), QRect(0, 0, 182, 600));
  EXPECT_EQ(form_->Memo->geometry(), QRect(182, 0, 718, 600));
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
  // A folder that does not exist appends nothing.
  SetText(form_->EDir, dir_ / "missing");
  QTest::mouseClick(form_->BtnScan, Qt::LeftButton);
  EXPECT_EQ(MemoLines(), twice);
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

TEST_F(Window, TypedTextIsUsedAtOnce) {
  const std::string tree = MakeTree();
  form_->EDir->clear();
  form_->EDir->setFocus();
  QTest::keyClicks(form_->EDir, QString::fromStdString(tree));
  QTest::mouseClick(form_->BtnScan, Qt::LeftButton);
  EXPECT_EQ(MemoLines(), kTreeLines);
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
    EXPECT_EQ(watcher.boxes[0].text, "Invalid filename.");
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(watcher.boxes[0].buttons, 1);
  }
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
  browse_->chosen = "/srv/favorites/";
  save_->chosen = "/srv/out/page.htm";
  QTest::mouseClick(form_->SBDir, Qt::LeftButton);  // cancelled
  QTest::mouseClick(form_->SBFile, Qt::LeftButton);
  EXPECT_EQ(form_->EDir->text(), "C:\\Windows\\Favorites");
  EXPECT_EQ(form_->EHTMLFile->text(), "C:\\IEFavorites.htm");
  browse_->confirm = save_->confirm = true;
  QTest::mouseClick(form_->SBDir, Qt::LeftButton);
  QTest::mouseClick(form_->SBFile, Qt::LeftButton);
  EXPECT_EQ(form_->EDir->text(), "/srv/favorites/");
  EXPECT_EQ(form_->EHTMLFile->text(), "/srv/out/page.htm");
  // Each picker started from what its edit box held.
  EXPECT_EQ(browse_->seen, (Lines{"C:\\Windows\\Favorites", "C:\\Windows\\Favorites"}));
  EXPECT_EQ(save_->seen, (Lines{"C:\\IEFavorites.htm", "C:\\IEFavorites.htm"}));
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

TEST_F(Window, SpeedButtonPicturesHaveATransparentBackground) {
  for (QToolButton* b : {form_->SBDir, form_->SBFile}) {
    const QImage enabled = b->icon().pixmap(16, 16).toImage();
    const QImage disabled = b->icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    ASSERT_EQ(enabled.size(), QSize(16, 16));
    EXPECT_EQ(enabled.pixelColor(0, 15).alpha(), 0);   // background
    EXPECT_EQ(disabled.pixelColor(0, 15).alpha(), 0);
    EXPECT_EQ(enabled.pixelColor(1, 13).alpha(), 255);  // outline
    EXPECT_NE(enabled.pixelColor(1, 13), disabled.pixelColor(1, 13));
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

TEST(ApplicationIcon, ComesInTheShippedSizes) {
  const QList<QSize> sizes = ApplicationIcon().availableSizes();
  for (const QSize want : {QSize(32, 32), QSize(64, 64), QSize(256, 256)}) {
    EXPECT_TRUE(sizes.contains(want)) << want.width();
  }
}

TEST(WithFinalSlash, AddsOneSlashWhereNoneEnds) {
  const struct { const char* in; const char* want; } kCases[] = {
      {"/home/me/fav", "/home/me/fav/"}, {"/", "/"}, {"/a/", "/a/"}, {"", ""}};
  for (const auto& c : kCases) EXPECT_EQ(WithFinalSlash(c.in), c.want) << c.in;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
