#include "application.h"

#include <QMessageBox>

namespace {

void ShowBox(QMessageBox::Icon icon, const QString& caption,
                 const QString& text) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  // Without a parent, Qt centres the box on the screen, frame included.
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace

QIcon ApplicationIcon() {
  // The pictures live in this static library's resources.
  Q_INIT_RESOURCE(icons);
  QIcon icon;
  for (const char* size : {"32", "64", "256"}) {
    icon.addFile(QString(":/icons/pindrel-%1.png").arg(size));
  }
  return icon;
}

void ShowInformation(const QString& text) {
  ShowBox(QMessageBox::Information, QStringLiteral("Information"), text);
}

void ShowError(const QString& message) {
  ShowBox(QMessageBox::Critical, kApplicationTitle, message + ".");
}
