// Pindrel's start-up on Windows: the common controls, the application with
// its title, its one window, the message loop. The command line is not
// read.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <exception>

#include "FormMainUnit.h"
#include "application.h"
#include "texts.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  const INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX),
                                         ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // COM for the shell's dialogs, and for handing screen readers the
  // controls' accessible objects.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const int status = [&] {
    try {
      Application application(instance);
      TFormMain::Parts parts;
      parts.owner = application.Window();
      parts.ends_program = true;
      TFormMain form(std::move(parts));
      FormMain = &form;
      return application.Run(form.Window(), show);
    } catch (const std::exception& e) {
      // Only a window that cannot be made at all ends up here.
      AppMessages().ShowError(form::ErrorText(e.what()));
      return 1;
    }
  }();
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}
