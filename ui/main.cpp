// Pindrel's start-up: the application, its one window, the event loop.

#include <signal.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include "FormMainUnit.h"
#include "application.h"

int main(int argc, char** argv) {
  // A Generate into a pipe whose reader has gone, or past the file size
  // limit, must fail with an error box, not end the program.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  // Qt takes its own options (-platform and the like); the program reads
  // nothing else from its command line.
  QApplication app(argc, argv);
  QApplication::setApplicationName(kApplicationTitle);

  FormMain = new TFormMain();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = FormMain->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    FormMain->move(frame.topLeft());
  }
  FormMain->show();
  QApplication::exec();
  delete FormMain;
  FormMain = nullptr;
  return 0;
}
