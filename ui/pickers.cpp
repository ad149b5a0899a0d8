#include "pickers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "native_string.h"

namespace {

class QtSaveDialog : public SaveDialog {
 public:
  explicit QtSaveDialog(QWidget* owner) : owner_(owner) {}

  bool Execute() override {
    QFileDialog dialog(owner_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt reads the patterns from the last parentheses and splits them at
    // spaces; hiding those details shows the type exactly as named.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter("HTML files (*.htm;*.html) (*.htm *.html)");
    dialog.setDefaultSuffix("htm");
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString name = Shown(FileName);
    const QFileInfo info(name);
    if (name.contains('/')) {
      dialog.setDirectory(info.absolutePath());
    } else {
      dialog.setDirectory(QDir::homePath());
    }
    dialog.selectFile(info.fileName());
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    FileName = Native(chosen.first());
    return true;
  }

 private:
  QWidget* owner_;
};

class QtFolderBrowser : public FolderBrowser {
 public:
  explicit QtFolderBrowser(QWidget* owner) : owner_(owner) {}

  bool Execute() override {
    QFileDialog dialog(owner_, "Select source favorites directory:");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    QString start = Shown(Selection);
    if (start.size() > 1 && start.endsWith('/')) start.chop(1);
    if (!start.isEmpty() && QFileInfo(start).isDir()) {
      dialog.setDirectory(start);
    } else {
      dialog.setDirectory(QDir::homePath());
    }
    Selection.clear();
    if (dialog.exec() != QDialog::Accepted) return false;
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
  return std::make_unique<QtSaveDialog>(owner);
}

std::unique_ptr<FolderBrowser> MakeFolderBrowser(QWidget* owner) {
  return std::make_unique<QtFolderBrowser>(owner);
}
