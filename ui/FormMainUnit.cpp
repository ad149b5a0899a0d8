#include "FormMainUnit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QTextCursor>
#include <QUrl>

#include <stdexcept>

#include "defaults.h"
#include "output_file.h"
#include "scan_dir.h"
#include "speed_button.h"
#include "texts.h"
#include "ui_text.h"

TFormMain* FormMain = nullptr;

namespace {

// "MS Sans Serif" where it exists, else the nearest sans-serif font at the
// same pixel height.
QFont SansSerif(int pixel_height) {
  QFont font;
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
                    "Arial", "DejaVu Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixel_height);
  return font;
}

// The application's style with one thing added for push buttons: the one
// with the focus shows a dotted rectangle inside its edge, however the focus
// came to it. Styles such as Fusion mark a focused button as they mark the
// default one, or only after a key moved the focus; here the focused button
// (which Enter runs) always stands out from the default one (which Enter
// runs from elsewhere).
class FocusRectStyle : public QProxyStyle {
 public:
  FocusRectStyle() : QProxyStyle(QApplication::style()->name()) {}

  void drawControl(ControlElement element, const QStyleOption* option,
                   QPainter* painter, const QWidget* widget) const override {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !(option->state & State_HasFocus)) return;
    QRect rect = subElementRect(SE_PushButtonFocusRect, option, widget);
    // One pixel inside the bevel, every other pixel in the text's colour.
    rect.adjust(1, 1, -1, -1);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(option->palette.color(QPalette::ButtonText),
                             Qt::Dense4Pattern));
    painter->setBrushOrigin(rect.topLeft());
    painter->drawRect(rect.left(), rect.top(), rect.width(), 1);
    painter->drawRect(rect.left(), rect.bottom(), rect.width(), 1);
    painter->drawRect(rect.left(), rect.top(), 1, rect.height());
    painter->drawRect(rect.right(), rect.top(), 1, rect.height());
    painter->restore();
  }

  // The base style's own focus mark on a push button, where it has one, gives
  // way to the one above.
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                     QPainter* painter, const QWidget* widget) const override {
    if (element == PE_FrameFocusRect && qobject_cast<const QPushButton*>(widget)) {
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
};

// The listing's end of the walk: appends whole lines to the memo through one
// cursor, in a single edit block for the whole walk.
class MemoLines : public favorites::ListingSink {
 public:
  explicit MemoLines(QPlainTextEdit* memo)
      : memo_(memo),
        cursor_(memo->document()),
        first_(memo->document()->isEmpty()) {
    cursor_.movePosition(QTextCursor::End);
    cursor_.beginEditBlock();
  }
  // Like a text area that takes its lines at the caret: the caret ends up
  // after the last line, which is scrolled into view.
  ~MemoLines() override {
    cursor_.endEditBlock();
    if (appended_) {
      memo_->setTextCursor(cursor_);
      memo_->ensureCursorVisible();
    }
  }

  void AppendLine(std::string_view line) override {
    QString text = ShownText(line);
    if (!first_) text.prepend(QChar('\n'));
    first_ = false;
    cursor_.insertText(text);
    appended_ = true;
  }

 private:
  QPlainTextEdit* memo_;
  QTextCursor cursor_;
  bool first_;
  bool appended_ = false;
};

// The keys of an edit box: Enter runs the default button, Scan; F4 or
// Alt+Down opens the box's picker, as they open a combo box's list, since
// the picker's button takes no focus.
class EditBoxKeys : public QObject {
 public:
  EditBoxKeys(QObject* parent, QPushButton* default_button, SpeedButton* picker)
      : QObject(parent), default_button_(default_button), picker_(picker) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const Qt::KeyboardModifiers modifiers =
          key->modifiers() & ~Qt::KeypadModifier;
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        default_button_->click();
        return true;
      }
      if ((key->key() == Qt::Key_F4 && modifiers == Qt::NoModifier) ||
          (key->key() == Qt::Key_Down && modifiers == Qt::AltModifier)) {
        picker_->click();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPushButton* default_button_;
  SpeedButton* picker_;
};

// Screen readers take the main window for what it is, a frame named by its
// caption, rather than for a pane within one.
QAccessibleInterface* MainWindowAccessible(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("TFormMain")) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

// The walk of an export feeds no listing.
class NoListing : public favorites::ListingSink {
 public:
  void AppendLine(std::string_view) override {}
};

}  // namespace

TFormMain::TFormMain(Parts parts, QWidget* parent)
    : QWidget(parent),
      SaveDlg(parts.save_dialog ? std::move(parts.save_dialog)
                                : MakeSaveDialog(this)),
      BrowseDirDlg(parts.folder_browser ? std::move(parts.folder_browser)
                                        : MakeFolderBrowser(this)),
      ExportDlg(parts.export_dialog ? std::move(parts.export_dialog)
                                    : MakeExportDialog(this)),
      TreePageDlg(parts.tree_page_dialog ? std::move(parts.tree_page_dialog)
                                         : MakeTreePageDialog(this)),
      HTMLOut(favorites::SystemOutput(), GenerateMode),
      disk_(parts.disk ? std::move(parts.disk) : favorites::MakeSystemDisk(&unread_)) {
  // The pictures live in this static library's resources.
  Q_INIT_RESOURCE(glyphs);
  static const bool factory_installed = [] {
    QAccessible::installFactory(MainWindowAccessible);
    return true;
  }();
  (void)factory_installed;
  BuildControls();
  FormCreate(parts.fav_dir);
}

TFormMain::~TFormMain() = default;

void TFormMain::BuildControls() {
  setWindowTitle(Text(form::kCaption));
  setFont(SansSerif(12));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  resize(630, 439);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  LeftPanel = new QWidget(this);
  LeftPanel->setFixedWidth(182);
  layout->addWidget(LeftPanel);

  Memo = new QPlainTextEdit(this);
  Memo->setReadOnly(true);
  Memo->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                Qt::TextSelectableByKeyboard);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo->setUndoRedoEnabled(false);
  Memo->setTabChangesFocus(true);
  Memo->setFocusPolicy(Qt::StrongFocus);
  Memo->setFont(SansSerif(13));
  Memo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Memo->setLineWidth(2);
  Memo->setAccessibleName(Text(form::kMemoName));
  QPalette memo_palette = Memo->palette();
  memo_palette.setColor(QPalette::Text, Qt::black);
  Memo->setPalette(memo_palette);
  layout->addWidget(Memo, 1);

  const QFont text_font = SansSerif(13);
  auto place = [&](QWidget* w, const QRect& rect) {
    w->setGeometry(rect);
    w->setFont(text_font);
  };
  // The panel's two path rows: a label that sizes itself to its caption,
  // the edit box, and the picker's speed button beside it.
  const struct {
    QLabel** label;
    QLineEdit** edit;
    SpeedButton** button;
    std::string_view caption;
    QRect label_rect;
    int top;  // of the edit box and the button
    const char* glyph;
    std::string_view hint;
    std::string_view keys;  // the edit box's description
  } kPathRows[] = {
      {&Label1, &EDir, &SBDir, form::kFavDirLabel, {8, 18, 114, 16}, 40,
       ":/glyphs/folder.bmp", form::kFavDirHint, form::kFavDirKeys},
      {&Label2, &EHTMLFile, &SBFile, form::kOutputFileLabel, {8, 76, 61, 16}, 96,
       ":/glyphs/disk.bmp", form::kOutputFileHint, form::kOutputFileKeys},
  };
  for (const auto& row : kPathRows) {
    QLabel* label = *row.label = new QLabel(Text(row.caption), LeftPanel);
    place(label, row.label_rect);
    label->adjustSize();
    place(*row.edit = new QLineEdit(LeftPanel), {8, row.top, 137, 24});
    SpeedButton* button = *row.button = new SpeedButton(row.glyph, LeftPanel);
    place(button, {147, row.top, 25, 25});
    button->setToolTip(Text(row.hint));
    // Screen readers name each box by its label and each picture by its
    // hint, and tell of the box the key that opens its picker.
    label->setBuddy(*row.edit);
    (*row.edit)->setAccessibleDescription(Text(row.keys));
    button->setAccessibleName(Text(row.hint));
  }

  const struct {
    QPushButton** button;
    std::string_view caption;
    int left;
    std::string_view hint;
  } kPushButtons[] = {{&BtnScan, form::kScanCaption, 8, form::kScanHint},
                      {&BtnGenerate, form::kGenerateCaption, 94, form::kGenerateHint}};
  for (const auto& b : kPushButtons) {
    QPushButton* button = *b.button = new QPushButton(Text(b.caption), LeftPanel);
    place(button, {b.left, 172, 78, 26});
    button->setToolTip(Text(b.hint));
  }
  auto* focus_style = new FocusRectStyle();
  focus_style->setParent(this);
  BtnScan->setStyle(focus_style);
  BtnGenerate->setStyle(focus_style);

  // Enter presses a focused push button; Scan is the default button, which
  // Enter in either edit box runs. Outside a dialog Qt does neither by itself.
  BtnScan->setDefault(true);
  for (QPushButton* b : {BtnScan, BtnGenerate}) b->setAutoDefault(true);
  // A focused push button is the default one while it has the focus; Scan
  // is again whenever the focus is elsewhere in the window. (Outside a dialog
  // Qt drops the mark when a button loses the focus and gives it back to no
  // one.)
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) {
            if (now == nullptr || now->window() != this) return;
            BtnScan->setDefault(now != BtnGenerate);
          });
  EDir->installEventFilter(new EditBoxKeys(this, BtnScan, SBDir));
  EHTMLFile->installEventFilter(new EditBoxKeys(this, BtnScan, SBFile));

  for (QWidget* w : {static_cast<QWidget*>(LeftPanel), static_cast<QWidget*>(Label1),
                     static_cast<QWidget*>(Label2)}) {
    w->setFocusPolicy(Qt::NoFocus);
  }
  setTabOrder(EDir, EHTMLFile);
  setTabOrder(EHTMLFile, BtnScan);
  setTabOrder(BtnScan, BtnGenerate);
  setTabOrder(BtnGenerate, Memo);

  connect(EDir, &QLineEdit::textChanged, this,
          [this] { RunHandler(&TFormMain::EDirChange); });
  connect(EHTMLFile, &QLineEdit::textChanged, this,
          [this] { RunHandler(&TFormMain::EHTMLFileChange); });
  connect(SBDir, &QToolButton::clicked, this,
          [this] { RunHandler(&TFormMain::SBDirClick); });
  connect(SBFile, &QToolButton::clicked, this,
          [this] { RunHandler(&TFormMain::SBFileClick); });
  connect(BtnScan, &QPushButton::clicked, this,
          [this] { RunHandler(&TFormMain::BtnScanClick); });
  connect(BtnGenerate, &QPushButton::clicked, this,
          [this] { RunHandler(&TFormMain::BtnGenerateClick); });
  BuildMenu();
  layout->setMenuBar(MainMenu);
  // The client area below the menu keeps its size.
  resize(630, 439 + MainMenu->sizeHint().height());
  EDir->setFocus();
  // Sizes settle now, before the window exists on the screen, not while it
  // is being shown.
  layout->activate();
}

void TFormMain::BuildMenu() {
  MainMenu = new QMenuBar(this);
  QMenu* file = MainMenu->addMenu(Text(form::kFileMenu));
  MIExport = file->addAction(Text(form::kExportItem));
  MITreePage = file->addAction(Text(form::kTreePageItem));
  MIOpenPage = file->addAction(Text(form::kOpenPageItem));
  file->addSeparator();
  MIExit = file->addAction(Text(form::kExitItem));
  QMenu* help = MainMenu->addMenu(Text(form::kHelpMenu));
  MIAbout = help->addAction(Text(form::kAboutItem));
  connect(file, &QMenu::aboutToShow, this, [this] { RunHandler(&TFormMain::FileMenuPopup); });
  connect(MIExport, &QAction::triggered, this, [this] { RunHandler(&TFormMain::MIExportClick); });
  connect(MITreePage, &QAction::triggered, this,
          [this] { RunHandler(&TFormMain::MITreePageClick); });
  connect(MIOpenPage, &QAction::triggered, this,
          [this] { RunHandler(&TFormMain::MIOpenPageClick); });
  connect(MIExit, &QAction::triggered, this, &QWidget::close);
  connect(MIAbout, &QAction::triggered, this, [this] { RunHandler(&TFormMain::MIAboutClick); });
}

void TFormMain::RunHandler(void (TFormMain::*handler)()) {
  form::RunHandler(messages_, [this, handler] { (this->*handler)(); });
}

form::ActionContext TFormMain::Actions(favorites::ListingSink& listing) {
  return form::ActionContext{*disk_, listing, busy_cursor_, messages_, &unread_};
}

void TFormMain::FormCreate(const std::optional<std::string>& fav_dir) {
  FavDir = fav_dir ? *fav_dir : form::DefaultFavDir();
  HTMLFileName = form::DefaultHTMLFileName();
  // The boxes start with the same texts; that is no change to copy back.
  const QSignalBlocker quiet_dir(EDir);
  const QSignalBlocker quiet_file(EHTMLFile);
  EDir->setText(Shown(FavDir));
  EHTMLFile->setText(Shown(HTMLFileName));
  // As in an edit box that has the focus when a form shows: typing replaces
  // the text.
  EDir->selectAll();
}

void TFormMain::EDirChange() { FavDir = Native(EDir->text()); }

void TFormMain::EHTMLFileChange() { HTMLFileName = Native(EHTMLFile->text()); }

void TFormMain::SBDirClick() {
  form::PickFolder(*BrowseDirDlg, FavDir,
                   [this](const std::string& path) { EDir->setText(Shown(path)); });
}

void TFormMain::SBFileClick() {
  form::PickFile(*SaveDlg, HTMLFileName, [this](const std::string& path) {
    EHTMLFile->setText(Shown(path));
  });
}

void TFormMain::BtnScanClick() {
  MemoLines lines(Memo);
  form::RunScan(FavDir, GenerateMode, HTMLOut, Actions(lines));
}

void TFormMain::BtnGenerateClick() {
  MemoLines lines(Memo);  // untouched: the walk feeds the page
  form::RunGenerate(FavDir, HTMLFileName, HTMLOut, Actions(lines));
  last_page_ = HTMLFileName;
}

void TFormMain::MIExportClick() {
  const std::string file = form::AskOutputFile(*disk_, FavDir, HTMLFileName,
                                               form::kExportFileName, *ExportDlg);
  if (file.empty()) return;
  NoListing no_listing;
  form::RunExport(FavDir, file, favorites::SystemOutput(), Actions(no_listing));
}

void TFormMain::MITreePageClick() {
  const std::string file = form::AskOutputFile(*disk_, FavDir, HTMLFileName,
                                               form::kTreePageFileName, *TreePageDlg);
  if (file.empty()) return;
  NoListing no_listing;
  const bool open =
      form::RunTreePage(FavDir, file, favorites::SystemOutput(), Actions(no_listing));
  last_page_ = file;
  if (open) OpenPage(file);
}

const std::string& TFormMain::PageToOpen() const {
  return last_page_.empty() ? HTMLFileName : last_page_;
}

void TFormMain::FileMenuPopup() {
  MIOpenPage->setEnabled(QFileInfo(Shown(PageToOpen())).isFile());
}

void TFormMain::MIOpenPageClick() { OpenPage(PageToOpen()); }

void TFormMain::OpenPage(const std::string& page_file) {
  // The item may have been enabled when the page still stood.
  const QString page = Shown(page_file);
  if (!QFileInfo(page).isFile() ||
      !QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath()))) {
    throw std::runtime_error("Cannot open '" + page_file + "' in the browser");
  }
}

void TFormMain::MIAboutClick() { messages_.ShowAbout(form::AboutText()); }
