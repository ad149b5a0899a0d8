// Runs one Scan of DIR in the real window under whatever Qt platform is set
// (offscreen for the benchmark) and prints the seconds the click took and the
// number of lines the listing got.
//
//   pindrel-window-scan DIR

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>

#include "FormMainUnit.h"

namespace {

int ScanOnce(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: pindrel-window-scan DIR\n");
    return 2;
  }
  TFormMain form;
  form.show();
  form.EDir->setText(QString::fromLocal8Bit(argv[1]));
  QApplication::processEvents();
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  form.BtnScan->click();
  QApplication::processEvents();  // the memo lays out and paints its text
  clock_gettime(CLOCK_MONOTONIC, &end);
  std::printf("%.3f s, %d lines\n",
              static_cast<double>(end.tv_sec - start.tv_sec) +
                  static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9,
              form.Memo->document()->blockCount());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt wants a private runtime folder and warns when the session has none
  // (under CI, say): then a fresh one, removed at the end.
  char runtime[] = "/tmp/pindrel-runtime-XXXXXX";
  const bool own_runtime = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") &&
                           mkdtemp(runtime) != nullptr;
  if (own_runtime) setenv("XDG_RUNTIME_DIR", runtime, 1);
  const int status = ScanOnce(argc, argv);
  if (own_runtime) rmdir(runtime);
  return status;
}
