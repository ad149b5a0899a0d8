// Runs one Scan of DIR in the real Windows window (on whatever display wine
// has) and prints the seconds the click took, the window's painting of the
// result included, and the number of lines the listing got.
//
//   pindrel-window-scan DIR

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "FormMainUnit.h"
#include "application.h"
#include "win32_text.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pindrel-window-scan DIR\n");
    return 2;
  }
  const INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX),
                                         ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  TFormMain form;
  ShowWindow(form.Window(), SW_SHOWNORMAL);
  SetWindowTextW(form.EDir, argv[1]);
  UpdateWindow(form.Window());
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  SendMessageW(form.BtnScan, BM_CLICK, 0, 0);
  UpdateWindow(form.Memo);  // the memo paints its text
  QueryPerformanceCounter(&end);
  const auto lines = SendMessageW(form.Memo, EM_GETLINECOUNT, 0, 0) - 1;
  std::printf("%.3f s, %lld lines, %d characters\n",
              static_cast<double>(end.QuadPart - start.QuadPart) /
                  static_cast<double>(frequency.QuadPart),
              static_cast<long long>(lines), GetWindowTextLengthW(form.Memo));
  return 0;
}
