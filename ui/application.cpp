#include "application.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

void ShowCentred(QMessageBox::Icon icon, const QString& caption,
                 const QString& text) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = box.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    box.move(frame.topLeft());
  }
  box.exec();
}

}  // namespace

void ShowInformation(const QString& text) {
  ShowCentred(QMessageBox::Information, QStringLiteral("Information"), text);
}

void ShowError(const QString& message) {
  ShowCentred(QMessageBox::Critical, kApplicationTitle, message + ".");
}
