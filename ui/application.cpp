#include "application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWidget>

#include "native_string.h"
#include "texts.h"

namespace {

// How much the frame adds around `window`'s client area; before the window
// manager has framed it, what it adds around another visible window.
QMargins FrameMargins(const QWidget* window) {
  auto margins = [](const QWidget* w) {
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(),
                    frame.bottom() - client.bottom());
  };
  const QMargins own = margins(window);
  if (!own.isNull()) return own;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other != window && other->isVisible() && !other->isMinimized()) {
      const QMargins seen = margins(other);
      if (!seen.isNull()) return seen;
    }
  }
  return own;
}

void MoveToCentre(QWidget* window) {
  const QScreen* screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QMargins frame = FrameMargins(window);
  const QSize outer = window->size().grownBy(frame);
  const QRect area = screen->availableGeometry();
  // Halves rounded alike on both axes: the gaps left and right (above and
  // below) differ by at most the one pixel an odd difference leaves.
  const QPoint top_left(area.left() + (area.width() - outer.width()) / 2,
                        area.top() + (area.height() - outer.height()) / 2);
  // move() places the frame's corner, wherever the frame turns out to be.
  if (window->frameGeometry().topLeft() != top_left) window->move(top_left);
}

// The window manager frames a new window a little after it shows; look a
// few times, then centre once more if the frame is not what was foreseen.
void CentreOnceFramed(QWidget* window, QMargins foreseen, int tries) {
  QTimer::singleShot(20, window, [window, foreseen, tries] {
    const QRect frame = window->frameGeometry();
    if (frame != window->geometry()) {
      if (frame.size() != window->size().grownBy(foreseen)) MoveToCentre(window);
    } else if (tries > 1) {
      CentreOnceFramed(window, foreseen, tries - 1);
    }
  });
}

// A message box that centres itself on the screen as it shows.
class CentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // the box takes its final size here
    if (!event->spontaneous()) CentreOnScreen(this);
  }
};

void ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
             const QString& text) {
  CentredMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
  QAbstractButton* ok = box.button(QMessageBox::Ok);
  // Some desktops' themes put a picture on dialog buttons; this one is
  // words alone.
  ok->setIcon(QIcon());
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace

QIcon ApplicationIcon() {
  // The pictures live in this static library's resources.
  Q_INIT_RESOURCE(icons);
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    icon.addFile(QString(":/icons/pindrel-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

void CentreOnScreen(QWidget* window) {
  MoveToCentre(window);
  CentreOnceFramed(window, FrameMargins(window), 10);
}

void AppMessages::ShowInformation(std::string_view text) {
  ShowBox(owner_, QMessageBox::Information, Text(form::kInformationCaption),
          Shown(text));
}

void AppMessages::ShowError(std::string_view text) {
  ShowBox(owner_, QMessageBox::Critical, Text(form::kApplicationTitle),
          Shown(text));
}

void AppBusyCursor::Show() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void AppBusyCursor::Restore() { QApplication::restoreOverrideCursor(); }
