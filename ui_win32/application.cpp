#include "application.h"

#include <dwmapi.h>

#include <algorithm>
#include <stdexcept>

#include "control_ids.h"
#include "handlers.h"
#include "texts.h"
#include "ui_text.h"
#include "win32_text.h"

namespace {

// The box's frame as the user sees it: without the invisible borders that
// the desktop window manager adds for resizing, where it adds them.
RECT VisibleFrame(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  RECT visible;
  if (SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &visible,
                                      sizeof visible)) &&
      visible.right > visible.left && visible.bottom > visible.top) {
    return visible;
  }
  return rect;
}

// The message box that is about to open on this thread is centred as it
// is activated, before it first shows.
thread_local HHOOK centre_hook = nullptr;

// Posted to the application's window to bring the main window forward.
constexpr UINT kActivateForm = WM_APP + 1;

LRESULT CALLBACK CentreBoxHook(int code, WPARAM wparam, LPARAM lparam) {
  const LRESULT next = CallNextHookEx(centre_hook, code, wparam, lparam);
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wparam);
    wchar_t name[16] = {};
    GetClassNameW(box, name, 16);
    if (std::wstring_view(name) == L"#32770") {
      CentreOnScreen(box);
      UnhookWindowsHookEx(centre_hook);
      centre_hook = nullptr;
    }
  }
  return next;
}

// Shows the box with `buttons` (MB_OK, MB_YESNO) and gives the one chosen.
int ShowBox(HWND owner, std::string_view caption, std::string_view text, UINT icon,
            UINT buttons = MB_OK) {
  // Names and URLs in a message are shown as the listing shows them.
  const std::wstring shown = ShownText(text);
  centre_hook = SetWindowsHookExW(WH_CBT, CentreBoxHook, nullptr, GetCurrentThreadId());
  // Modal for the thread's windows when there is no owner, as for the owner
  // when there is one.
  const int chosen = MessageBoxW(owner, shown.c_str(), Text(caption).c_str(),
                                 buttons | icon | (owner == nullptr ? MB_TASKMODAL : 0u));
  if (centre_hook != nullptr) {
    UnhookWindowsHookEx(centre_hook);
    centre_hook = nullptr;
  }
  return chosen;
}

}  // namespace

HICON ProgramIcon(HINSTANCE instance, int width_metric, int height_metric) {
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PINDREL), IMAGE_ICON,
                                       GetSystemMetrics(width_metric),
                                       GetSystemMetrics(height_metric), LR_SHARED));
}

int Scale(int pixels, UINT dpi) {
  return MulDiv(pixels, static_cast<int>(dpi), 96);
}

RECT WorkArea(HWND window) {
  HMONITOR monitor = window != nullptr
                         ? MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY)
                         : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
  }
  return info.rcWork;
}

void CentreOnScreen(HWND window) {
  const RECT area = WorkArea(window);
  RECT rect;
  GetWindowRect(window, &rect);
  const RECT visible = VisibleFrame(window);
  const int width = visible.right - visible.left;
  const int height = visible.bottom - visible.top;
  // Halves rounded alike on both axes.
  const int left = area.left + (area.right - area.left - width) / 2;
  const int top = area.top + (area.bottom - area.top - height) / 2;
  SetWindowPos(window, nullptr, left - (visible.left - rect.left),
               top - (visible.top - rect.top), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT FitInWorkArea(const RECT& frame) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  RECT area;
  if (GetMonitorInfoW(MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), &info)) {
    area = info.rcWork;
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  const LONG width = std::min(frame.right - frame.left, area.right - area.left);
  const LONG height = std::min(frame.bottom - frame.top, area.bottom - area.top);
  const LONG left = std::clamp(frame.left, area.left, area.right - width);
  const LONG top = std::clamp(frame.top, area.top, area.bottom - height);
  return RECT{left, top, left + width, top + height};
}

void ShowAboutBox(HWND owner) {
  ShowBox(owner, form::kAboutCaption, form::AboutText(), MB_ICONINFORMATION);
}

void AppMessages::ShowInformation(std::string_view text) {
  ShowBox(owner_, form::kInformationCaption, text, MB_ICONINFORMATION);
}

void AppMessages::ShowError(std::string_view text) {
  ShowBox(owner_, form::kApplicationTitle, text, MB_ICONSTOP);
}

bool AppMessages::AskInformation(std::string_view text) {
  // Yes is the first button, so the default; Esc and the close box give No.
  return ShowBox(owner_, form::kInformationCaption, text, MB_ICONINFORMATION, MB_YESNO) ==
         IDYES;
}

void AppBusyCursor::Show() {
  previous_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void AppBusyCursor::Restore() {
  SetCursor(previous_);
  // The window under the pointer sets the right shape for where it is.
  POINT p;
  if (GetCursorPos(&p)) SetCursorPos(p.x, p.y);
}

Application::Application(HINSTANCE instance) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &Application::Proc;
  wc.hInstance = instance;
  wc.hIcon = ProgramIcon(instance, SM_CXICON, SM_CYICON);
  wc.hIconSm = ProgramIcon(instance, SM_CXSMICON, SM_CYSMICON);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = PINDREL_APPLICATION_CLASS;
  RegisterClassExW(&wc);  // fails harmlessly when a second one is made
  // No size at all: it never shows itself, but being visible and unowned
  // it has the task bar button, titled with the application's title.
  handle_ = CreateWindowExW(0, PINDREL_APPLICATION_CLASS,
                            Text(form::kApplicationTitle).c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU |
                                WS_MINIMIZEBOX,
                            GetSystemMetrics(SM_CXSCREEN) / 2,
                            GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
                            nullptr, instance, this);
  if (handle_ == nullptr) {
    throw std::runtime_error("cannot create the application's window: " +
                             favorites::SystemMessage(GetLastError()));
  }
}

Application::~Application() {
  if (handle_ != nullptr) DestroyWindow(handle_);
}

LRESULT CALLBACK Application::Proc(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Application*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  HWND form = self != nullptr ? self->form_ : nullptr;
  switch (message) {
    case WM_ACTIVATE:
      // The task bar button or Alt+Tab chose the program: the main window,
      // or the box that keeps it waiting, comes forward instead, once the
      // system is done activating this one.
      if (LOWORD(wparam) != WA_INACTIVE) PostMessageW(window, kActivateForm, 0, 0);
      break;
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == SC_RESTORE) {
        DefWindowProcW(window, message, wparam, lparam);
        PostMessageW(window, kActivateForm, 0, 0);
        return 0;
      }
      break;
    case kActivateForm:
      if (form != nullptr && IsWindowVisible(form) && !IsIconic(window) &&
          GetActiveWindow() == window) {
        HWND popup = GetLastActivePopup(form);
        SetActiveWindow(popup != nullptr && IsWindowEnabled(popup) ? popup : form);
      }
      return 0;
    case WM_CLOSE:
      // From the task bar. While a picker or a message box is open the
      // window takes no input, a request to close included.
      if (form != nullptr && IsWindowEnabled(form)) PostMessageW(form, WM_CLOSE, 0, 0);
      return 0;
    case WM_NCDESTROY:
      if (self != nullptr) self->handle_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void Application::ProcessMessage(HWND form, MSG& msg) {
  if (form != nullptr && IsDialogMessageW(form, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

int Application::Run(HWND form, int show) {
  form_ = form;
  if (form_ == nullptr) return 1;
  ShowWindow(handle_, SW_SHOWNOACTIVATE);
  const bool minimised = show == SW_SHOWMINIMIZED || show == SW_MINIMIZE ||
                         show == SW_SHOWMINNOACTIVE;
  ShowWindow(form_, show == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  SetForegroundWindow(form_);
  if (minimised) SendMessageW(handle_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  MSG msg = {};
  BOOL got = 0;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
    ProcessMessage(IsWindow(form) ? form : nullptr, msg);
  }
  form_ = nullptr;
  // 0 is WM_QUIT, which holds the exit code; -1 a loop that failed, with
  // nothing in `msg`.
  return got == 0 ? static_cast<int>(msg.wParam) : 1;
}
