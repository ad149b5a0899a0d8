// The application's side of the Windows window: its hidden owner window on
// the task bar, the message loop, the message boxes, the busy cursor
// and placing windows in the middle of the screen.
#ifndef PINDREL_UI_WIN32_APPLICATION_H_
#define PINDREL_UI_WIN32_APPLICATION_H_

#include <windows.h>

#include <string>
#include <string_view>

#include "handlers.h"

// `pixels` at 96 dpi, in pixels at `dpi` (rounded to the nearest).
int Scale(int pixels, UINT dpi);

// The work area (the screen without the task bar) of the monitor that
// `window` is on, or of the primary monitor for none.
RECT WorkArea(HWND window);

// Puts `window`, frame and all, in the middle of the work area of the
// monitor it is on. The gaps on either side differ by at most one pixel.
void CentreOnScreen(HWND window);

// `frame` (a top-level window's, in screen coordinates) made no wider and no
// higher than the work area of the monitor it is mostly on, and moved, if it
// must, to lie within that area.
RECT FitInWorkArea(const RECT& frame);

// The program's icon in the size of the two system metrics given (SM_CXICON
// and SM_CYICON, or the small ones), loaded once and shared: the system
// owns it, and nobody destroys it.
HICON ProgramIcon(HINSTANCE instance, int width_metric, int height_metric);

// The system's message boxes (MessageBoxW) over `owner`, modal for it,
// centred on the screen, each with one OK button that Enter and Esc close.
class AppMessages : public form::MessageDisplay {
 public:
  explicit AppMessages(HWND owner = nullptr) : owner_(owner) {}
  void ShowInformation(std::string_view text) override;
  void ShowError(std::string_view text) override;
  bool AskInformation(std::string_view text) override;

 private:
  HWND owner_;
};

// The About box over `owner`, modal for it and centred on the screen as the
// other boxes are: caption kAboutCaption, the information icon, AboutText().
void ShowAboutBox(HWND owner);

// The hourglass over the application's windows while an action works.
class AppBusyCursor : public form::BusyCursor {
 public:
  void Show() override;
  void Restore() override;

 private:
  HCURSOR previous_ = nullptr;
};

// The application: a hidden window titled "Pindrel" that owns the main
// window and stands for the program on the task bar (with the program's
// icon), while the main window bears its own caption; and the message loop.
// Minimising the main window minimises the program to its task bar button;
// activating the task bar button brings the main window (or its open box)
// forward; closing it from the task bar closes the main window.
class Application {
 public:
  // Creates the hidden window. Throws std::runtime_error when it cannot.
  explicit Application(HINSTANCE instance);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  HWND Window() const { return handle_; }

  // Shows the main window `form` (made with this application's window as
  // its owner) as `show` asks (the program's nCmdShow), puts it in front,
  // and dispatches every message, through ProcessMessage, until the window
  // is closed. Returns the program's exit code: WM_QUIT's, or 1 for no
  // window or a failed message loop.
  int Run(HWND form, int show);

  // One message of the loop: keys for `form` and its controls go through
  // the dialog manager (IsDialogMessageW: Tab and Shift+Tab move the focus,
  // Enter runs the focused push button or else the default one, Esc sends
  // IDCANCEL, which the window ignores); every other message is translated
  // and dispatched.
  static void ProcessMessage(HWND form, MSG& msg);

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam,
                               LPARAM lparam);

  HWND handle_ = nullptr;
  HWND form_ = nullptr;
};

#endif  // PINDREL_UI_WIN32_APPLICATION_H_
