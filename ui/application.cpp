#include "application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "ui_text.h"
#include "texts.h"

namespace {

// The frame the window manager has put around `window`; none before it has
// framed it, or where there is no window manager.
QMargins OwnFrame(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  return handle != nullptr ? handle->frameMargins() : QMargins();
}

// The frame `window` has, or else the one it will most likely get: that of
// another window that is up.
QMargins ForeseenFrame(const QWidget* window) {
  const QMargins own = OwnFrame(window);
  if (!own.isNull()) return own;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other != window && other->isVisible()) {
      const QMargins seen = OwnFrame(other);
      if (!seen.isNull()) return seen;
    }
  }
  return own;
}

// Puts `window`, framed by `frame`, in the middle of its screen, made
// smaller first where it would not fit there whole.
void MoveToCentre(QWidget* window, QMargins frame) {
  const QScreen* screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize fits = window->size().boundedTo(area.size().shrunkBy(frame));
  if (fits != window->size()) window->resize(fits);
  const QSize outer = window->size().grownBy(frame);
  // Halves rounded alike on both axes: the gaps left and right (above and
  // below) differ by at most the one pixel an odd difference leaves.
  const QPoint client(area.left() + (area.width() - outer.width()) / 2 + frame.left(),
                      area.top() + (area.height() - outer.height()) / 2 + frame.top());
  // The client area's place, not the frame's: X window managers take a
  // frame's place differently before and after they have framed a window.
  if (window->geometry().topLeft() != client) {
    window->setGeometry(QRect(client, window->size()));
  }
}

// The window manager frames a window a little after it shows. Watches for
// that from the moment `window` shows, for two seconds at most (there may be
// no window manager), and centres the window once more if its frame is not
// the one foreseen.
class FrameWatch : public QObject {
 public:
  FrameWatch(QWidget* window, QMargins foreseen)
      : QObject(window), window_(window), foreseen_(foreseen) {
    connect(&timer_, &QTimer::timeout, this, &FrameWatch::Look);
    if (window->isVisible()) {
      timer_.start(kInterval);
    } else {
      window->installEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      window_->removeEventFilter(this);
      timer_.start(kInterval);
    }
    return false;
  }

 private:
  static constexpr int kInterval = 20;  // milliseconds
  static constexpr int kLooks = 100;

  void Look() {
    const QMargins frame = OwnFrame(window_);
    if (!frame.isNull()) {
      if (frame != foreseen_) MoveToCentre(window_, frame);
    } else if (++looks_ < kLooks) {
      return;
    }
    timer_.stop();
    deleteLater();
  }

  QWidget* window_;
  QMargins foreseen_;
  QTimer timer_;
  int looks_ = 0;
};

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
  const QMargins frame = ForeseenFrame(window);
  MoveToCentre(window, frame);
  new FrameWatch(window, frame);  // owned by the window
}

void AppMessages::ShowInformation(std::string_view text) {
  ShowBox(owner_, QMessageBox::Information, Text(form::kInformationCaption),
          ShownText(text));
}

void AppMessages::ShowError(std::string_view text) {
  ShowBox(owner_, QMessageBox::Critical, Text(form::kApplicationTitle),
          ShownText(text));
}

bool AppMessages::AskInformation(std::string_view text) {
  CentredMessageBox box(QMessageBox::Information, Text(form::kInformationCaption),
                        ShownText(text), QMessageBox::Yes | QMessageBox::No, owner_);
  for (QAbstractButton* button : box.buttons()) button->setIcon(QIcon());
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() == QMessageBox::Yes;
}

void AppMessages::ShowAbout(std::string_view text) {
  ShowBox(owner_, QMessageBox::Information, Text(form::kAboutCaption), Text(text));
}

void AppBusyCursor::Show() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void AppBusyCursor::Restore() { QApplication::restoreOverrideCursor(); }
