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

void ShowInformation(const QString& text) {
  ShowBox(QMessageBox::Information, QStringLiteral("Information"), text);
}

void ShowError(const QString& message) {
  ShowBox(QMessageBox::Critical, kApplicationTitle, message + ".");
}
