#include "pickers.h"

#include <QByteArray>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "texts.h"
#include "ui_text.h"

namespace {

// Qt's file dialogs keep their history, last folder, view and sort order in
// the user's QtProject.conf, which they write when they close and read back
// at the next start. The program keeps nothing between runs, so their
// settings are sent where no file can ever be (a folder inside /dev/null,
// for root too), and the dialogs' state goes from one to the next in memory,
// for this run only.
QByteArray& DialogState() {
  static QByteArray* const state = [] {
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(QSettings::NativeFormat, scope, "/dev/null");
    }
    return new QByteArray();
  }();
  return *state;
}

// Gives `dialog` the state the dialogs had when the last one closed. Qt's
// own dialog every time, never the desktop's: a desktop's dialog keeps its
// state in the desktop's own settings, beyond the program's reach.
void Prepare(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.restoreState(DialogState());
}

// Shows `dialog` modally; keeps its state when it closes. True when the user
// confirmed.
bool Run(QFileDialog& dialog) {
  const bool accepted = dialog.exec() == QDialog::Accepted;
  DialogState() = dialog.saveState();
  return accepted;
}

// A save dialog's one file type: its name as shown, its patterns separated
// by ";", and the extension added to a name typed without one.
struct FileType {
  std::string_view name;
  std::string_view patterns;
  std::string_view default_ext;
  // The page's dialog replaces a file without asking, as Generate always
  // has; a file the menu writes at once asks first.
  bool ask_before_replacing;
};

class QtSaveDialog : public SaveDialog {
 public:
  // Before any dialog can read its settings, they are sent away.
  QtSaveDialog(QWidget* owner, FileType type) : owner_(owner), type_(type) {
    DialogState();
  }

  bool Execute() override {
    QFileDialog dialog(owner_);
    Prepare(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt reads the patterns from the last parentheses and splits them at
    // spaces; hiding those details shows the type exactly as named.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QString patterns = Text(type_.patterns);
    patterns.replace(';', ' ');
    dialog.setNameFilter(Text(type_.name) + " (" + patterns + ")");
    dialog.setDefaultSuffix(Text(type_.default_ext));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !type_.ask_before_replacing);
    const QString name = Shown(FileName);
    const QFileInfo info(name);
    dialog.setDirectory(name.contains('/') ? info.absolutePath() : QDir::homePath());
    dialog.selectFile(info.fileName());
    if (!Run(dialog)) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    FileName = Native(chosen.first());
    return true;
  }

 private:
  QWidget* owner_;
  FileType type_;
};

class QtFolderBrowser : public FolderBrowser {
 public:
  // Before any dialog can read its settings, they are sent away.
  explicit QtFolderBrowser(QWidget* owner) : owner_(owner) { DialogState(); }

  bool Execute() override {
    QFileDialog dialog(owner_, Text(form::kBrowseTitle));
    Prepare(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    QString start = Shown(Selection);
    if (start.size() > 1 && start.endsWith('/')) start.chop(1);
    if (start.isEmpty() || !QFileInfo(start).isDir()) start = QDir::homePath();
    dialog.setDirectory(start);
    Selection.clear();
    if (!Run(dialog)) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    Selection = WithFinalSlash(Native(chosen.first()));
    return true;
  }

 private:
  QWidget* owner_;
};

}  // namespace

std::string WithFinalSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::unique_ptr<SaveDialog> MakeSaveDialog(QWidget* owner) {
  return std::make_unique<QtSaveDialog>(
      owner, FileType{form::kSaveFilterName, form::kSaveFilterPatterns,
                      form::kSaveDefaultExt, false});
}

std::unique_ptr<SaveDialog> MakeExportDialog(QWidget* owner) {
  return std::make_unique<QtSaveDialog>(
      owner, FileType{form::kExportFilterName, form::kExportFilterPatterns,
                      form::kExportDefaultExt, true});
}

std::unique_ptr<SaveDialog> MakeTreePageDialog(QWidget* owner) {
  return std::make_unique<QtSaveDialog>(
      owner, FileType{form::kTreePageFilterName, form::kTreePageFilterPatterns,
                      form::kTreePageDefaultExt, true});
}

std::unique_ptr<FolderBrowser> MakeFolderBrowser(QWidget* owner) {
  return std::make_unique<QtFolderBrowser>(owner);
}
