#include "FormMainUnit.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <exception>

#include "application.h"
#include "dir_search.h"
#include "native_string.h"
#include "output_file.h"
#include "scan_dir.h"

TFormMain* FormMain = nullptr;

namespace {

constexpr char kDefaultFavDir[] = "C:\\Windows\\Favorites";
constexpr char kDefaultHTMLFileName[] = "C:\\IEFavorites.htm";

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

// A two-image glyph (enabled, disabled) whose lower-left pixel's colour is
// drawn transparent.
QIcon Glyph(const QString& resource) {
  const QImage strip(resource);
  const QRgb background = strip.pixel(0, strip.height() - 1);
  const int side = strip.height();
  QIcon icon;
  const struct {
    int left;
    QIcon::Mode mode;
  } kImages[] = {{0, QIcon::Normal}, {side, QIcon::Disabled}};
  for (const auto& image : kImages) {
    QPixmap pixmap = QPixmap::fromImage(strip.copy(image.left, 0, side, side));
    pixmap.setMask(pixmap.createMaskFromColor(background, Qt::MaskInColor));
    icon.addPixmap(pixmap, image.mode);
  }
  return icon;
}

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
    QString text = Shown(line);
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

// Enter in an edit box runs the default button, Scan.
class DefaultButtonOnEnter : public QObject {
 public:
  DefaultButtonOnEnter(QObject* parent, QPushButton* button)
      : QObject(parent), button_(button) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        button_->click();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPushButton* button_;
};

}  // namespace

TFormMain::TFormMain(std::unique_ptr<SaveDialog> save_dialog,
                     std::unique_ptr<FolderBrowser> folder_browser,
                     QWidget* parent)
    : QWidget(parent),
      SaveDlg(save_dialog ? std::move(save_dialog) : MakeSaveDialog(this)),
      BrowseDirDlg(folder_browser ? std::move(folder_browser)
                                  : MakeFolderBrowser(this)),
      HTMLOut(favorites::SystemOutput(), GenerateMode) {
  // The pictures live in this static library's resources.
  Q_INIT_RESOURCE(glyphs);
  BuildControls();
  FormCreate();
}

TFormMain::~TFormMain() = default;

void TFormMain::BuildControls() {
  setWindowTitle("Quorvane");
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
  QPalette memo_palette = Memo->palette();
  memo_palette.setColor(QPalette::Text, Qt::black);
  Memo->setPalette(memo_palette);
  layout->addWidget(Memo, 1);

  const QFont text_font = SansSerif(13);
  auto place = [&](QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(left, top, width, height);
    w->setFont(text_font);
  };
  Label1 = new QLabel("Favorites directory:", LeftPanel);
  place(Label1, 8, 18, 114, 16);
  Label1->adjustSize();
  EDir = new QLineEdit(kDefaultFavDir, LeftPanel);
  place(EDir, 8, 40, 137, 24);
  SBDir = new QToolButton(LeftPanel);
  place(SBDir, 147, 40, 25, 25);
  SBDir->setToolTip("Select Favorites directory");
  SBDir->setIcon(Glyph(":/glyphs/folder.bmp"));

  Label2 = new QLabel("Output file:", LeftPanel);
  place(Label2, 8, 76, 61, 16);
  Label2->adjustSize();
  EHTMLFile = new QLineEdit(kDefaultHTMLFileName, LeftPanel);
  place(EHTMLFile, 8, 96, 137, 24);
  SBFile = new QToolButton(LeftPanel);
  place(SBFile, 147, 96, 25, 25);
  SBFile->setToolTip("Select HTML output");
  SBFile->setIcon(Glyph(":/glyphs/disk.bmp"));

  BtnScan = new QPushButton("Scan", LeftPanel);
  place(BtnScan, 8, 172, 78, 26);
  BtnScan->setToolTip("Only scans for URLs in Favorites directory");
  BtnGenerate = new QPushButton("Generate", LeftPanel);
  place(BtnGenerate, 94, 172, 78, 26);
  BtnGenerate->setToolTip("Generates HTML code");

  for (QToolButton* b : {SBDir, SBFile}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(16, 16));
  }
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
  auto* enter = new DefaultButtonOnEnter(this, BtnScan);
  EDir->installEventFilter(enter);
  EHTMLFile->installEventFilter(enter);

  for (QWidget* w : {static_cast<QWidget*>(LeftPanel), static_cast<QWidget*>(Label1),
                     static_cast<QWidget*>(Label2)}) {
    w->setFocusPolicy(Qt::NoFocus);
  }
  setTabOrder(EDir, EHTMLFile);
  setTabOrder(EHTMLFile, BtnScan);
  setTabOrder(BtnScan, BtnGenerate);
  setTabOrder(BtnGenerate, Memo);

  connect(EDir, &QLineEdit::textChanged, this,
          [this] { Handle(&TFormMain::EDirChange); });
  connect(EHTMLFile, &QLineEdit::textChanged, this,
          [this] { Handle(&TFormMain::EHTMLFileChange); });
  connect(SBDir, &QToolButton::clicked, this,
          [this] { Handle(&TFormMain::SBDirClick); });
  connect(SBFile, &QToolButton::clicked, this,
          [this] { Handle(&TFormMain::SBFileClick); });
  connect(BtnScan, &QPushButton::clicked, this,
          [this] { Handle(&TFormMain::BtnScanClick); });
  connect(BtnGenerate, &QPushButton::clicked, this,
          [this] { Handle(&TFormMain::BtnGenerateClick); });
  EDir->setFocus();
}

void TFormMain::Handle(void (TFormMain::*handler)()) {
  try {
    (this->*handler)();
  } catch (const std::exception& e) {
    ShowError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ShowError(QStringLiteral("Unknown error"));
  }
}

void TFormMain::FormCreate() {
  FavDir = kDefaultFavDir;
  HTMLFileName = kDefaultHTMLFileName;
}

void TFormMain::EDirChange() { FavDir = Native(EDir->text()); }

void TFormMain::EHTMLFileChange() { HTMLFileName = Native(EHTMLFile->text()); }

void TFormMain::SBDirClick() {
  BrowseDirDlg->Selection = FavDir;
  if (!BrowseDirDlg->Execute()) return;
  FavDir = BrowseDirDlg->Selection;
  EDir->setText(Shown(FavDir));
}

void TFormMain::SBFileClick() {
  SaveDlg->FileName = HTMLFileName;
  if (!SaveDlg->Execute()) return;
  HTMLFileName = SaveDlg->FileName;
  EHTMLFile->setText(Shown(HTMLFileName));
}

void TFormMain::BtnScanClick() {
  GenerateMode = false;
  std::unique_ptr<favorites::Disk> disk = favorites::MakeSystemDisk();
  MemoLines lines(Memo);
  favorites::ScanDir("", FavDir, 0,
                     favorites::ScanContext{*disk, lines, HTMLOut, GenerateMode});
}

void TFormMain::BtnGenerateClick() {
  {
    std::unique_ptr<favorites::Disk> disk = favorites::MakeSystemDisk();
    MemoLines lines(Memo);  // untouched: the walk feeds the page
    favorites::Generate(HTMLOut, HTMLFileName, FavDir, *disk, lines);
  }
  ShowInformation("HTML page succesfully generated.");
}
