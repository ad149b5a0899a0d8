// Pindrel's start-up: the application, its one window, the event loop.

#include <signal.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "FormMainUnit.h"
#include "application.h"

namespace {

void CentreOnScreen(QWidget* window) {
  if (const QScreen* screen = window->screen()) {
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
}

// Centres `window` as soon as its frame is known, looking a few times.
void CentreOnScreenOnceFramed(QWidget* window, int tries) {
  if (window->frameGeometry() != window->geometry()) {
    CentreOnScreen(window);
  } else if (tries > 0) {
    QTimer::singleShot(20, window, [window, tries] {
      CentreOnScreenOnceFramed(window, tries - 1);
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A Generate into a pipe whose reader has gone, or past the file size
  // limit, must fail with an error box, not end the program.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // Qt takes its own options (-platform and the like); the program reads
  // nothing else from its command line.
  QApplication app(argc, argv);
  QApplication::setApplicationName(kApplicationTitle);
  QApplication::setDesktopFileName("pindrel");
  QApplication::setWindowIcon(ApplicationIcon());

  FormMain = new TFormMain();
  CentreOnScreen(FormMain);
  FormMain->show();
  // The window manager tells the frame's size only once the window is up:
  // centre again then, frame included.
  QTimer::singleShot(0, FormMain, [] { CentreOnScreenOnceFramed(FormMain, 10); });
  QApplication::exec();
  delete FormMain;
  FormMain = nullptr;
  return 0;
}
