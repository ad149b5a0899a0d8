// Reads a running pindrel.exe's windows from another process, for the
// end-to-end run that plays a user with xdotool: which windows are up, the
// texts of the boxes and of the listing, where the focus is, what the folder
// browser's tree has selected. Texts go to standard output as UTF-8.
//
//   pindrel-window-driver [--desktop=NAME] COMMAND ...
//
// --desktop=NAME reads the windows of the desktop NAME (a wine virtual
// desktop, as `wine explorer /desktop=NAME,...` makes one) instead of the
// default one. Commands:
//
//   pindrel-window-driver wait TITLE [SECONDS]  wait for a visible window
//                                  captioned TITLE; print its frame as
//                                  "LEFT TOP WIDTH HEIGHT"
//   pindrel-window-driver gone TITLE [SECONDS]  wait until there is none
//   pindrel-window-driver text NAME   the text of the main window's control
//                                  NAME (EDir, EHTMLFile, Memo, Label1, ...)
//   pindrel-window-driver place NAME  the control's frame on the screen
//   pindrel-window-driver focus       the name of the control with the focus
//   pindrel-window-driver box TITLE   the message of the box captioned TITLE
//   pindrel-window-driver tree TITLE  the text of the item selected in the
//                                  tree of the window captioned TITLE
//   pindrel-window-driver version FILE  the file version of FILE's version
//                                  resource
//   pindrel-window-driver accessible  what a screen reader learns of the main
//                                  window and each control in it, through
//                                  MSAA from this other process: one line
//                                  "CONTROL<TAB>ROLE<TAB>NAME" each, the
//                                  window first ("Window")
//   pindrel-window-driver popup [SECONDS]  wait for an open menu; print its
//                                  frame
//   pindrel-window-driver workarea    the work area of the (virtual) screen,
//                                  as "LEFT TOP WIDTH HEIGHT"
//
// Exit status: 0 done, 1 not found or timed out, 2 a usage error.

#include <windows.h>
#include <commctrl.h>
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "control_ids.h"
#include "win32_text.h"

namespace {

constexpr UINT kTimeoutMs = 5000;  // for one message to the other process

struct Control {
  const char* name;
  int id;
  bool on_panel;
};
constexpr Control kControls[] = {
    {"LeftPanel", IDC_LEFT_PANEL, false}, {"Memo", IDC_MEMO, false},
    {"Label1", IDC_LABEL1, true},         {"EDir", IDC_EDIR, true},
    {"SBDir", IDC_SBDIR, true},           {"Label2", IDC_LABEL2, true},
    {"EHTMLFile", IDC_EHTMLFILE, true},   {"SBFile", IDC_SBFILE, true},
    {"BtnScan", IDC_BTN_SCAN, true},      {"BtnGenerate", IDC_BTN_GENERATE, true},
};

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// A top-level window of this caption that is visible; null for none.
HWND FindVisible(const std::wstring& title) {
  struct Search {
    const std::wstring* title;
    HWND found;
  } search = {&title, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t caption[512] = {};
        GetWindowTextW(window, caption, 512);
        RECT rect;
        if (IsWindowVisible(window) && *s->title == caption &&
            GetWindowRect(window, &rect) && rect.right > rect.left) {
          s->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND MainWindow() { return FindWindowW(PINDREL_FORM_CLASS, nullptr); }

HWND ControlOf(HWND form, const std::string& name) {
  for (const Control& c : kControls) {
    if (name == c.name) {
      HWND parent = c.on_panel ? GetDlgItem(form, IDC_LEFT_PANEL) : form;
      return GetDlgItem(parent, c.id);
    }
  }
  return nullptr;
}

std::string TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kTimeoutMs,
                           &length)) {
    return "";
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, kTimeoutMs, &got);
  text.resize(got);
  return favorites::Narrow(text);
}

std::string Frame(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  char line[80];
  std::snprintf(line, sizeof line, "%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left,
                r.bottom - r.top);
  return line;
}

// The selected item's text of a tree view in another process: the item
// structure and its text buffer live in that process's memory.
std::string SelectedTreeItem(HWND tree) {
  DWORD_PTR item = 0;
  if (!SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0, SMTO_ABORTIFHUNG,
                           kTimeoutMs, &item) ||
      item == 0) {
    return "";
  }
  DWORD pid = 0;
  GetWindowThreadProcessId(tree, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE,
                               FALSE, pid);
  if (process == nullptr) return "";
  constexpr int kChars = 1024;
  const SIZE_T size = sizeof(TVITEMW) + kChars * sizeof(wchar_t);
  auto* remote = static_cast<char*>(
      VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
  std::string result;
  if (remote != nullptr) {
    TVITEMW request = {};
    request.mask = TVIF_TEXT;
    request.hItem = reinterpret_cast<HTREEITEM>(item);
    request.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
    request.cchTextMax = kChars;
    std::vector<wchar_t> text(kChars, L'\0');
    DWORD_PTR ok = 0;
    if (WriteProcessMemory(process, remote, &request, sizeof request, nullptr) &&
        SendMessageTimeoutW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote),
                            SMTO_ABORTIFHUNG, kTimeoutMs, &ok) &&
        ok && ReadProcessMemory(process, remote + sizeof(TVITEMW), text.data(),
                                kChars * sizeof(wchar_t), nullptr)) {
      text.back() = L'\0';
      result = favorites::Narrow(text.data());
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return result;
}

// Waits up to `seconds` for `ready` to give a window; null when it never did.
template <typename Ready>
HWND Poll(double seconds, Ready ready) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  for (;;) {
    if (HWND found = ready()) return found;
    if (GetTickCount64() >= end) return nullptr;
    Sleep(50);
  }
}

int Usage() {
  std::fputs("usage: pindrel-window-driver wait|gone TITLE [SECONDS] | text|place NAME"
             " | focus | box TITLE | tree TITLE | version FILE | accessible"
             " | popup [SECONDS] | workarea\n",
             stderr);
  return 2;
}

// The role's words, as a screen reader says them ("push button").
std::string RoleText(LONG role) {
  wchar_t text[128] = {};
  GetRoleTextW(static_cast<DWORD>(role), text, 128);
  return favorites::Narrow(text);
}

// "ROLE<TAB>NAME" of `window`'s client object as AccessibleObjectFromWindow
// gives it; the object lives in the window's process, and every call goes
// there.
std::string AccessibleLine(HWND window) {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                        __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&object)))) {
    return "(none)\t";
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role;
  VariantInit(&role);
  std::string line = object->get_accRole(self, &role) == S_OK && role.vt == VT_I4
                         ? RoleText(role.lVal)
                         : "(no role)";
  BSTR name = nullptr;
  line += '\t';
  if (object->get_accName(self, &name) == S_OK && name != nullptr) {
    line += favorites::Narrow(std::wstring_view(name, SysStringLen(name)));
    SysFreeString(name);
  }
  object->Release();
  return line;
}

// The lines of the `accessible` command.
std::string AccessibleTree(HWND form) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::string tree = "Window\t" + AccessibleLine(form) + "\n";
  for (const Control& c : kControls) {
    tree += std::string(c.name) + "\t" + AccessibleLine(ControlOf(form, c.name)) + "\n";
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return tree;
}

// A visible open menu (class "#32768"); null for none.
HWND OpenMenu() {
  HWND menu = nullptr;
  while ((menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) != nullptr) {
    if (IsWindowVisible(menu)) return menu;
  }
  return nullptr;
}

// This thread on another desktop while it lives, and back on its own after;
// the desktop's handle is closed then.
class OnDesktop {
 public:
  explicit OnDesktop(HDESK desktop)
      : desktop_(desktop),
        own_(GetThreadDesktop(GetCurrentThreadId())),
        moved_(SetThreadDesktop(desktop) != FALSE) {}
  ~OnDesktop() {
    // A thread that has made windows on the desktop cannot leave it; the
    // handle then goes with the process.
    if (moved_ && !SetThreadDesktop(own_)) return;
    CloseDesktop(desktop_);
  }
  OnDesktop(const OnDesktop&) = delete;
  OnDesktop& operator=(const OnDesktop&) = delete;

  bool moved() const { return moved_; }

 private:
  HDESK desktop_;
  HDESK own_;  // the system's, not to be closed
  bool moved_;
};

int Run(const std::vector<std::string>& args) {
  if (args.size() < 2) return Usage();
  const std::string& command = args[1];
  const std::string argument = args.size() > 2 ? args[2] : "";
  const double seconds = args.size() > 3 ? std::atof(args[3].c_str()) : 30;
  const std::wstring title = favorites::Widen(argument);
  if (command == "wait") {
    HWND found = Poll(seconds, [&] { return FindVisible(title); });
    if (found == nullptr) return 1;
    Print(Frame(found));
    return 0;
  }
  if (command == "gone") {
    HWND none = Poll(seconds, [&] {
      return FindVisible(title) == nullptr ? GetDesktopWindow() : nullptr;
    });
    return none != nullptr ? 0 : 1;
  }
  if (command == "text" || command == "place") {
    HWND control = ControlOf(MainWindow(), argument);
    if (control == nullptr) return 1;
    Print(command == "text" ? TextOf(control) : Frame(control));
    return 0;
  }
  if (command == "focus") {
    HWND form = MainWindow();
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (form == nullptr ||
        !GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &info)) {
      return 1;
    }
    for (const Control& c : kControls) {
      if (ControlOf(form, c.name) == info.hwndFocus) {
        Print(std::string(c.name) + "\n");
        return 0;
      }
    }
    Print("(none)\n");
    return 0;
  }
  if (command == "box") {
    HWND box = FindVisible(title);
    HWND message = box != nullptr ? GetDlgItem(box, 0xFFFF) : nullptr;
    if (message == nullptr) return 1;
    Print(TextOf(message));
    return 0;
  }
  if (command == "tree") {
    HWND dialog = FindVisible(title);
    HWND tree = dialog != nullptr ? FindWindowExW(dialog, nullptr, WC_TREEVIEWW, nullptr)
                                  : nullptr;
    if (tree == nullptr) return 1;
    Print(SelectedTreeItem(tree));
    return 0;
  }
  if (command == "accessible") {
    HWND form = MainWindow();
    if (form == nullptr) return 1;
    Print(AccessibleTree(form));
    return 0;
  }
  if (command == "popup") {
    const double wait = args.size() > 2 ? std::atof(args[2].c_str()) : 30;
    HWND menu = Poll(wait, [] { return OpenMenu(); });
    if (menu == nullptr) return 1;
    Print(Frame(menu));
    return 0;
  }
  if (command == "workarea") {
    RECT area;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return 1;
    char line[80];
    std::snprintf(line, sizeof line, "%ld %ld %ld %ld\n", area.left, area.top,
                  area.right - area.left, area.bottom - area.top);
    Print(line);
    return 0;
  }
  if (command == "version") {
    const std::wstring file = favorites::Widen(argument);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<char> data(size);
    void* value = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", &value, &length) ||
        length < sizeof(VS_FIXEDFILEINFO)) {
      return 1;
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    char line[64];
    std::snprintf(line, sizeof line, "%u.%u.%u\n",
                  static_cast<unsigned>(HIWORD(info->dwFileVersionMS)),
                  static_cast<unsigned>(LOWORD(info->dwFileVersionMS)),
                  static_cast<unsigned>(HIWORD(info->dwFileVersionLS)));
    Print(line);
    return 0;
  }
  return Usage();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(favorites::Narrow(argv[i]));
  constexpr std::string_view kDesktop = "--desktop=";
  if (args.size() > 1 && args[1].starts_with(kDesktop)) {
    // Before this thread has any window: then it may move to another
    // desktop, whose windows EnumWindows and FindWindow see from then on.
    const std::wstring name = favorites::Widen(args[1].substr(kDesktop.size()));
    // The desktop comes with the first program started on it: wait for it.
    HDESK desktop = nullptr;
    for (int tries = 0; tries < 600 && desktop == nullptr; ++tries) {
      desktop = OpenDesktopW(name.c_str(), 0, FALSE, GENERIC_ALL);
      if (desktop == nullptr) Sleep(50);
    }
    if (desktop == nullptr) {
      std::fprintf(stderr, "pindrel-window-driver: no desktop %s\n", args[1].c_str());
      return 1;
    }
    const OnDesktop on(desktop);
    if (!on.moved()) {
      std::fprintf(stderr, "pindrel-window-driver: cannot use desktop %s\n", args[1].c_str());
      return 1;
    }
    args.erase(args.begin() + 1);
    return Run(args);
  }
  return Run(args);
}
