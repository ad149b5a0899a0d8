#include "FormMainUnit.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "accessible.h"
#include "control_ids.h"
#include "defaults.h"
#include "output_file.h"
#include "pickers.h"
#include "scan_dir.h"
#include "shell.h"
#include "texts.h"
#include "ui_text.h"
#include "win32_text.h"

TFormMain* FormMain = nullptr;

namespace {

constexpr wchar_t kPanelClass[] = L"PindrelPanel";

// Places at 96 dpi, in the parent's client area.
struct Place {
  int left, top, width, height;
};
constexpr int kClientWidth = 630;
constexpr int kClientHeight = 439;
constexpr int kPanelWidth = 182;
constexpr Place kLabel1 = {8, 18, 114, 16};
constexpr Place kEDir = {8, 40, 137, 24};
constexpr Place kSBDir = {147, 40, 25, 25};
constexpr Place kLabel2 = {8, 76, 61, 16};
constexpr Place kEHTMLFile = {8, 96, 137, 24};
constexpr Place kSBFile = {147, 96, 25, 25};
constexpr Place kBtnScan = {8, 172, 78, 26};
constexpr Place kBtnGenerate = {94, 172, 78, 26};
// The character height of every text in the window.
constexpr int kFontHeight = 13;

constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

HMENU ControlId(int id) {
  return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
}

void RegisterClasses(WNDPROC form_proc, WNDPROC panel_proc) {
  static const bool registered = [&] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = form_proc;
    wc.hInstance = Instance();
    wc.hIcon = ProgramIcon(Instance(), SM_CXICON, SM_CYICON);
    wc.hIconSm = ProgramIcon(Instance(), SM_CXSMICON, SM_CYSMICON);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = PINDREL_FORM_CLASS;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = panel_proc;
    wc.hIcon = wc.hIconSm = nullptr;
    wc.lpszClassName = kPanelClass;
    RegisterClassExW(&wc);
    return true;
  }();
  (void)registered;
}

// "MS Sans Serif" of `height` pixels' character height at 96 dpi, scaled
// to `dpi`. Windows still has that face as a bitmap font, drawn well at
// 96 dpi only; at other scales its outline twin "Microsoft Sans Serif",
// made to the same measures, follows the layout.
const wchar_t* SansSerifFace(UINT dpi) {
  return dpi == 96 ? L"MS Sans Serif" : L"Microsoft Sans Serif";
}

HFONT SansSerif(int height, UINT dpi) {
  return CreateFontW(-Scale(height, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, SansSerifFace(dpi));
}

void Move(HWND control, const Place& place, UINT dpi) {
  MoveWindow(control, Scale(place.left, dpi), Scale(place.top, dpi),
             Scale(place.width, dpi), Scale(place.height, dpi), TRUE);
}

// A label sized to its caption in its font, at its place.
void MoveLabel(HWND label, const Place& place, HFONT font, UINT dpi) {
  const std::wstring caption = [&] {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(label, text.data(),
                                                   static_cast<int>(text.size()))));
    return text;
  }();
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, font);
  RECT size = {0, 0, 0, 0};
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &size,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  MoveWindow(label, Scale(place.left, dpi), Scale(place.top, dpi), size.right,
             size.bottom, TRUE);
}

// The memo, read-only, takes Tab and Esc from the dialog manager like any
// other edit box would: a multi-line edit box wants every key, and in a
// dialog it closes its parent on Esc.
LRESULT CALLBACK MemoProc(HWND memo, UINT message, WPARAM wparam, LPARAM lparam,
                          UINT_PTR, DWORD_PTR) {
  if (message == WM_GETDLGCODE) {
    LRESULT code = DefSubclassProc(memo, message, wparam, lparam);
    const auto* msg = reinterpret_cast<const MSG*>(lparam);
    if (msg != nullptr && msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE)) {
      code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB);
    }
    return code;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(memo, MemoProc, 0);
  return DefSubclassProc(memo, message, wparam, lparam);
}

// F4 or Alt+Down in a path box opens its picker, as in a combo box. The
// click is posted to the picture button beside the box (the subclass's
// data), so that the key is done with, and the system's own handling of it
// has run, before the picker takes over.
LRESULT CALLBACK PathBoxProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam,
                             UINT_PTR, DWORD_PTR button) {
  const bool f4 = message == WM_KEYDOWN && wparam == VK_F4 && GetKeyState(VK_CONTROL) >= 0 &&
                  GetKeyState(VK_SHIFT) >= 0;
  const bool alt_down = message == WM_SYSKEYDOWN && wparam == VK_DOWN &&
                        (HIWORD(lparam) & KF_ALTDOWN) != 0;
  if (message == WM_NCDESTROY) RemoveWindowSubclass(edit, PathBoxProc, 0);
  const LRESULT result = DefSubclassProc(edit, message, wparam, lparam);
  if (f4 || alt_down) PostMessageW(reinterpret_cast<HWND>(button), BM_CLICK, 0, 0);
  return result;
}

// The system's words for `error`, or a plain note when it gave none.
std::string Reason(DWORD error) {
  return error != ERROR_SUCCESS ? favorites::SystemMessage(error)
                                : std::string("the system gave no reason");
}

// The listing's end of the walk: each line goes to the end of the memo's
// text followed by CR LF, as a memo's Lines.Add puts it there, the caret
// after it, and the caret's line is scrolled into view. The lines reach the
// edit control in batches: it copies and measures its text at every
// replacement, so one replacement per line would make a long listing's
// Scan quadratic (20,000 shortcuts: over two minutes under wine). Nothing is
// painted or let through while the walk runs, so no one sees the
// difference.
class MemoLines : public favorites::ListingSink {
 public:
  explicit MemoLines(HWND memo) : memo_(memo) {}
  ~MemoLines() override {
    Flush();
    if (appended_) SendMessageW(memo_, EM_SCROLLCARET, 0, 0);
  }

  void AppendLine(std::string_view line) override {
    // Code-page bytes show as their characters, as on the page.
    pending_ += ShownText(line);
    pending_ += L"\r\n";
    if (pending_.size() >= kBatchChars) Flush();
  }

 private:
  static constexpr size_t kBatchChars = 1 << 16;

  void Flush() {
    if (pending_.empty()) return;
    const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthW(memo_));
    SendMessageW(memo_, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(memo_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(pending_.c_str()));
    pending_.clear();
    appended_ = true;
  }

  HWND memo_;
  std::wstring pending_;
  bool appended_ = false;
};

}  // namespace

TFormMain::TFormMain(Parts parts)
    : SaveDlg(std::move(parts.save_dialog)),
      BrowseDirDlg(std::move(parts.folder_browser)),
      ExportDlg(std::move(parts.export_dialog)),
      TreePageDlg(std::move(parts.tree_page_dialog)),
      HTMLOut(favorites::SystemOutput(), GenerateMode),
      ends_program_(parts.ends_program),
      disk_(parts.disk ? std::move(parts.disk) : favorites::MakeSystemDisk(&unread_)),
      messages_(std::move(parts.messages)),
      open_page_(std::move(parts.open_page)) {
  RegisterClasses(&TFormMain::FormProc, &TFormMain::PanelProc);
  MainMenu = BuildMenu(&FileMenu, &HelpMenu);
  RECT outer = {0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&outer, kFormStyle, TRUE, kFormExStyle);
  handle_ = CreateWindowExW(kFormExStyle, PINDREL_FORM_CLASS,
                            Text(form::kCaption).c_str(), kFormStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, outer.right - outer.left,
                            outer.bottom - outer.top, parts.owner, MainMenu,
                            Instance(), this);
  if (handle_ == nullptr) {
    const DWORD error = GetLastError();
    DestroyMenu(MainMenu);
    throw std::runtime_error("cannot create the window: " + Reason(error));
  }
  if (!SaveDlg) SaveDlg = MakeSaveDialog(handle_);
  if (!BrowseDirDlg) BrowseDirDlg = MakeFolderBrowser(handle_);
  if (!ExportDlg) ExportDlg = MakeExportDialog(handle_);
  if (!TreePageDlg) TreePageDlg = MakeTreePageDialog(handle_);
  if (!messages_) messages_ = std::make_unique<AppMessages>(handle_);
  if (!open_page_) {
    open_page_ = [this](const std::string& path) { OpenDocument(handle_, path); };
  }

  // Sized for the DPI of the monitor the window is on, no larger than that
  // monitor's work area, then centred there.
  dpi_ = GetDpiForWindow(handle_);
  outer = {0, 0, Scale(kClientWidth, dpi_), Scale(kClientHeight, dpi_)};
  AdjustWindowRectExForDpi(&outer, kFormStyle, TRUE, kFormExStyle, dpi_);
  RECT frame;
  GetWindowRect(handle_, &frame);
  frame.right = frame.left + (outer.right - outer.left);
  frame.bottom = frame.top + (outer.bottom - outer.top);
  frame = FitInWorkArea(frame);
  SetWindowPos(handle_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A control that cannot be made takes the window with it.
  if (DWORD error = ERROR_SUCCESS; !BuildControls(&error)) {
    DestroyWindow(handle_);
    throw std::runtime_error("cannot create the window's controls: " + Reason(error));
  }
  DescribeControls();
  LayOut();
  CentreOnScreen(handle_);
  FormCreate();
}

TFormMain::TFormMain() : TFormMain(Parts()) {}

TFormMain::~TFormMain() {
  if (handle_ != nullptr) DestroyWindow(handle_);
  if (font_ != nullptr) DeleteObject(font_);
  if (memo_brush_ != nullptr) DeleteObject(memo_brush_);
  if (FormMain == this) FormMain = nullptr;
}

HMENU TFormMain::BuildMenu(HMENU* file_menu, HMENU* help_menu) {
  HMENU bar = CreateMenu();
  *file_menu = CreatePopupMenu();
  *help_menu = CreatePopupMenu();
  bool made = bar != nullptr && *file_menu != nullptr && *help_menu != nullptr;
  auto item = [&](HMENU menu, UINT flags, UINT_PTR id, std::string_view text) {
    made = made && AppendMenuW(menu, flags, id, text.empty() ? nullptr : Text(text).c_str());
  };
  item(*file_menu, MF_STRING, IDM_EXPORT, form::kExportItem);
  item(*file_menu, MF_STRING, IDM_TREE_PAGE, form::kTreePageItem);
  item(*file_menu, MF_STRING, IDM_OPEN_PAGE, form::kOpenPageItem);
  item(*file_menu, MF_SEPARATOR, 0, "");
  item(*file_menu, MF_STRING, IDM_EXIT, form::kExitItem);
  item(*help_menu, MF_STRING, IDM_ABOUT, form::kAboutItem);
  // From here on the bar owns the menus.
  item(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(*file_menu), form::kFileMenu);
  item(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(*help_menu), form::kHelpMenu);
  if (!made) {
    const DWORD error = GetLastError();
    for (HMENU menu : {bar, *file_menu, *help_menu}) {
      if (menu != nullptr && IsMenu(menu)) DestroyMenu(menu);
    }
    throw std::runtime_error("cannot create the menu bar: " + Reason(error));
  }
  return bar;
}

bool TFormMain::BuildControls(DWORD* error) {
  HINSTANCE instance = Instance();
  // Each control is made only while all before it were; the first failure's
  // reason is kept.
  bool made = true;
  auto check = [&](bool ok) {
    if (made && !ok) {
      made = false;
      *error = GetLastError();
    }
  };
  auto child = [&](DWORD ex_style, const wchar_t* kind, std::string_view text,
                   DWORD style, HWND parent, int id) -> HWND {
    if (!made) return nullptr;
    HWND control = CreateWindowExW(ex_style, kind, Text(text).c_str(),
                                   WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                                   ControlId(id), instance, nullptr);
    check(control != nullptr);
    return control;
  };
  auto speed_button = [&](SpeedButton& button, int id, int bitmap, std::string_view hint) {
    if (made) check(button.Create(LeftPanel, id, instance, bitmap, Text(hint)));
  };
  // The panel first and the memo after it, and within the panel the edit
  // boxes before the push buttons: the dialog manager takes the tab order
  // from this order of creation. Each label comes just before its edit box,
  // whose name for screen readers it gives.
  LeftPanel = child(WS_EX_CONTROLPARENT, kPanelClass, "",
                    WS_CLIPCHILDREN | WS_CLIPSIBLINGS, handle_, IDC_LEFT_PANEL);
  if (LeftPanel != nullptr) {
    SetWindowLongPtrW(LeftPanel, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  Label1 = child(0, WC_STATICW, form::kFavDirLabel, SS_LEFT | SS_NOPREFIX, LeftPanel,
                 IDC_LABEL1);
  EDir = child(WS_EX_CLIENTEDGE, WC_EDITW, "", WS_TABSTOP | ES_AUTOHSCROLL, LeftPanel,
               IDC_EDIR);
  speed_button(SBDir, IDC_SBDIR, IDB_FOLDER, form::kFavDirHint);
  Label2 = child(0, WC_STATICW, form::kOutputFileLabel, SS_LEFT | SS_NOPREFIX,
                 LeftPanel, IDC_LABEL2);
  EHTMLFile = child(WS_EX_CLIENTEDGE, WC_EDITW, "", WS_TABSTOP | ES_AUTOHSCROLL,
                    LeftPanel, IDC_EHTMLFILE);
  speed_button(SBFile, IDC_SBFILE, IDB_DISK, form::kOutputFileHint);
  BtnScan = child(0, WC_BUTTONW, form::kScanCaption,
                  WS_TABSTOP | BS_DEFPUSHBUTTON | BS_NOTIFY, LeftPanel, IDC_BTN_SCAN);
  BtnGenerate = child(0, WC_BUTTONW, form::kGenerateCaption,
                      WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, LeftPanel,
                      IDC_BTN_GENERATE);
  default_button_ = BtnScan;
  // Read-only, no scroll bars, no wrapping (a long line runs on past the
  // right edge); the text scrolls only to keep the caret in view. Enter is
  // its own, so that it runs no button from here.
  Memo = child(WS_EX_CLIENTEDGE, WC_EDITW, "",
               WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL |
                   ES_AUTOVSCROLL | ES_WANTRETURN,
               handle_, IDC_MEMO);
  if (made) {
    hints_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_,
                             nullptr, instance, nullptr);
    check(hints_ != nullptr);
  }
  if (!made) return false;

  SetWindowSubclass(Memo, MemoProc, 0, 0);
  SetWindowSubclass(EDir, PathBoxProc, 0, reinterpret_cast<DWORD_PTR>(SBDir.Window()));
  SetWindowSubclass(EHTMLFile, PathBoxProc, 0, reinterpret_cast<DWORD_PTR>(SBFile.Window()));
  // No limit but the system's on the listing's length.
  SendMessageW(Memo, EM_SETLIMITTEXT, 0, 0);
  for (HWND edit : {EDir, EHTMLFile}) SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
  memo_brush_ = CreateSolidBrush(GetSysColor(COLOR_WINDOW));

  const struct {
    HWND control;
    std::string_view hint;
  } kHints[] = {{SBDir.Window(), form::kFavDirHint},
                {SBFile.Window(), form::kOutputFileHint},
                {BtnScan, form::kScanHint},
                {BtnGenerate, form::kGenerateHint}};
  for (const auto& h : kHints) {
    std::wstring text = Text(h.hint);
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = LeftPanel;
    tool.uId = reinterpret_cast<UINT_PTR>(h.control);
    tool.lpszText = text.data();
    SendMessageW(hints_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  return true;
}

void TFormMain::DescribeControls() {
  // The window is a dialog named by its caption (the system's name for it);
  // the panel is a pane that only holds the controls on the left. The edit
  // boxes' names and roles are the system's: it names an edit box by the
  // label just before it, and gives it the role of editable text; each
  // tells the key that opens its picker as its description. The system's own
  // roles of the other controls are stated again, as wine's accessibility
  // knows none but the edit box's.
  SetAccessibleFacts(handle_, {ROLE_SYSTEM_DIALOG, L"", false, L""});
  SetAccessibleFacts(LeftPanel, {ROLE_SYSTEM_PANE, L"", false, L""});
  for (HWND label : {Label1, Label2}) {
    SetAccessibleFacts(label, {ROLE_SYSTEM_STATICTEXT, L"", false, L""});
  }
  // The picture buttons' names are their window texts, their hints.
  for (HWND button : {SBDir.Window(), SBFile.Window(), BtnScan, BtnGenerate}) {
    SetAccessibleFacts(button, {ROLE_SYSTEM_PUSHBUTTON, L"", true, L""});
  }
  SetAccessibleFacts(EDir, {ROLE_SYSTEM_TEXT, L"", false, Text(form::kFavDirKeys)});
  SetAccessibleFacts(EHTMLFile, {ROLE_SYSTEM_TEXT, L"", false, Text(form::kOutputFileKeys)});
  SetAccessibleFacts(Memo, {ROLE_SYSTEM_TEXT, Text(form::kMemoName), false, L""});
}

void TFormMain::UpdateFileMenu() {
  const UINT state = IsFile(PageToOpen()) ? MF_ENABLED : MF_GRAYED;
  EnableMenuItem(FileMenu, IDM_OPEN_PAGE, MF_BYCOMMAND | state);
}

void TFormMain::LayOut() {
  HFONT old_font = font_;
  font_ = SansSerif(kFontHeight, dpi_);
  for (HWND control : {Label1, EDir, Label2, EHTMLFile, BtnScan, BtnGenerate, Memo}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  if (old_font != nullptr) DeleteObject(old_font);
  MoveLabel(Label1, kLabel1, font_, dpi_);
  Move(EDir, kEDir, dpi_);
  Move(SBDir.Window(), kSBDir, dpi_);
  MoveLabel(Label2, kLabel2, font_, dpi_);
  Move(EHTMLFile, kEHTMLFile, dpi_);
  Move(SBFile.Window(), kSBFile, dpi_);
  Move(BtnScan, kBtnScan, dpi_);
  Move(BtnGenerate, kBtnGenerate, dpi_);
  const int scale = SpeedButton::GlyphScale(Scale(kSBDir.width, dpi_), dpi_);
  SBDir.SetScale(scale);
  SBFile.SetScale(scale);
  RECT client;
  GetClientRect(handle_, &client);
  FitClientArea(client.right, client.bottom);
  InvalidateRect(handle_, nullptr, TRUE);
}

void TFormMain::FitClientArea(int width, int height) {
  const int panel = Scale(kPanelWidth, dpi_);
  MoveWindow(LeftPanel, 0, 0, panel, height, TRUE);
  MoveWindow(Memo, panel, 0, std::max(0, width - panel), height, TRUE);
}

void TFormMain::SetDefaultButton(HWND button) {
  default_button_ = button;
  for (HWND b : {BtnScan, BtnGenerate}) {
    const LONG_PTR type = (b == button) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if ((GetWindowLongPtrW(b, GWL_STYLE) & BS_TYPEMASK) != type) {
      SendMessageW(b, BM_SETSTYLE, static_cast<WPARAM>(type), TRUE);
    }
  }
}

LRESULT CALLBACK TFormMain::FormProc(HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<TFormMain*>(create->lpCreateParams);
    self->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TFormMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->LeftPanel == nullptr) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  const LRESULT result = self->OnMessage(message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->handle_ = nullptr;
  }
  return result;
}

LRESULT CALLBACK TFormMain::PanelProc(HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam) {
  auto* self = reinterpret_cast<TFormMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // The controls on the panel report to the window.
  if (self != nullptr && message == WM_COMMAND) {
    self->OnCommand(LOWORD(wparam), HIWORD(wparam));
    return 0;
  }
  if (self != nullptr && message == WM_NEXTDLGCTL) {
    return SendMessageW(self->handle_, message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT TFormMain::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) FitClientArea(LOWORD(lparam), HIWORD(lparam));
      return 0;
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wparam);
      // The system's suggestion, kept within the work area.
      const RECT frame = FitInWorkArea(*reinterpret_cast<const RECT*>(lparam));
      SetWindowPos(handle_, nullptr, frame.left, frame.top, frame.right - frame.left,
                   frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
      LayOut();
      return 0;
    }
    case WM_INITMENUPOPUP:
      if (reinterpret_cast<HMENU>(wparam) == FileMenu) UpdateFileMenu();
      return 0;
    case WM_COMMAND:
      // Enter and Esc by way of the dialog manager, and the memo's
      // notifications.
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case DM_GETDEFID:
      return MAKELRESULT(GetDlgCtrlID(default_button_), DC_HASDEFID);
    case WM_NEXTDLGCTL: {
      // As a dialog box moves the focus: to the control given, or to the
      // next or previous one in the tab order, its text selected. The
      // arrow keys name the neighbour in the window's one group, tab stop
      // or not; the speed buttons take no focus, so the focus stays.
      HWND next = LOWORD(lparam)
                      ? reinterpret_cast<HWND>(wparam)
                      : GetNextDlgTabItem(handle_, GetFocus(), wparam != 0);
      if (next != nullptr && (GetWindowLongPtrW(next, GWL_STYLE) & WS_TABSTOP) != 0) {
        if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
          SendMessageW(next, EM_SETSEL, 0, -1);
        }
        SetFocus(next);
      }
      return 0;
    }
    case WM_ACTIVATE:
      // As a dialog box does: the focus goes back to the control that had
      // it when the window was last active, at first to EDir.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(handle_, focus)) focus_ = focus;
      } else if (!HIWORD(wparam)) {
        SetFocus(focus_ != nullptr ? focus_ : EDir);
      }
      return 0;
    case WM_SETFOCUS:
      SetFocus(focus_ != nullptr ? focus_ : EDir);
      return 0;
    case WM_CTLCOLORSTATIC:
      // The read-only memo on the window background, its text black.
      if (reinterpret_cast<HWND>(lparam) == Memo) {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(memo_brush_);
      }
      break;
    case WM_SYSCOLORCHANGE:
      DeleteObject(memo_brush_);
      memo_brush_ = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
      break;
    case WM_SYSCOMMAND:
      // Minimising the window minimises the program to its task bar button.
      if ((wparam & 0xFFF0) == SC_MINIMIZE) {
        if (HWND owner = GetWindow(handle_, GW_OWNER)) {
          SendMessageW(owner, WM_SYSCOMMAND, SC_MINIMIZE, 0);
          return 0;
        }
      }
      break;
    case WM_DESTROY:
      if (ends_program_) PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(handle_, message, wparam, lparam);
}

void TFormMain::OnCommand(int id, int code) {
  switch (id) {
    case IDC_EDIR:
    case IDC_EHTMLFILE:
      if (code == EN_CHANGE) {
        RunHandler(id == IDC_EDIR ? &TFormMain::EDirChange : &TFormMain::EHTMLFileChange);
      } else if (code == EN_SETFOCUS) {
        SetDefaultButton(BtnScan);
      }
      break;
    case IDC_MEMO:
      if (code == EN_SETFOCUS) SetDefaultButton(BtnScan);
      break;
    case IDC_SBDIR:
      if (code == BN_CLICKED) RunHandler(&TFormMain::SBDirClick);
      break;
    case IDC_SBFILE:
      if (code == BN_CLICKED) RunHandler(&TFormMain::SBFileClick);
      break;
    case IDC_BTN_SCAN:
    case IDC_BTN_GENERATE:
      if (code == BN_CLICKED) {
        RunHandler(id == IDC_BTN_SCAN ? &TFormMain::BtnScanClick
                                  : &TFormMain::BtnGenerateClick);
      } else if (code == BN_SETFOCUS) {
        SetDefaultButton(id == IDC_BTN_SCAN ? BtnScan : BtnGenerate);
      }
      break;
    case IDM_EXPORT:
      RunHandler(&TFormMain::ExportBookmarksClick);
      break;
    case IDM_TREE_PAGE:
      RunHandler(&TFormMain::TreePageClick);
      break;
    case IDM_OPEN_PAGE:
      RunHandler(&TFormMain::OpenPageClick);
      break;
    case IDM_EXIT:
      RunHandler(&TFormMain::ExitClick);
      break;
    case IDM_ABOUT:
      RunHandler(&TFormMain::AboutClick);
      break;
    default:
      break;  // IDCANCEL from Esc among them: nothing reacts to it
  }
}

void TFormMain::RunHandler(void (TFormMain::*handler)()) {
  form::RunHandler(*messages_, [this, handler] { (this->*handler)(); });
}

form::ActionContext TFormMain::Actions(favorites::ListingSink& listing) {
  return form::ActionContext{*disk_, listing, busy_cursor_, *messages_, &unread_};
}

void TFormMain::FormCreate() {
  FavDir = form::DefaultFavDir();
  HTMLFileName = form::DefaultHTMLFileName();
  // The boxes take the same texts (their change copies them back as they
  // are).
  SetWindowTextUtf8(EDir, FavDir);
  SetWindowTextUtf8(EHTMLFile, HTMLFileName);
  // As in an edit box that has the focus when a form shows: typing replaces
  // the text.
  SendMessageW(EDir, EM_SETSEL, 0, -1);
  focus_ = EDir;
}

void TFormMain::EDirChange() { FavDir = WindowTextUtf8(EDir); }

void TFormMain::EHTMLFileChange() { HTMLFileName = WindowTextUtf8(EHTMLFile); }

void TFormMain::SBDirClick() {
  form::PickFolder(*BrowseDirDlg, FavDir,
                   [this](const std::string& path) { SetWindowTextUtf8(EDir, path); });
}

void TFormMain::SBFileClick() {
  form::PickFile(*SaveDlg, HTMLFileName, [this](const std::string& path) {
    SetWindowTextUtf8(EHTMLFile, path);
  });
}

void TFormMain::BtnScanClick() {
  MemoLines lines(Memo);
  form::RunScan(FavDir, GenerateMode, HTMLOut, Actions(lines));
}

void TFormMain::BtnGenerateClick() {
  MemoLines lines(Memo);  // untouched: the walk feeds the page
  form::RunGenerate(FavDir, HTMLFileName, HTMLOut, Actions(lines));
  last_page_ = HTMLFileName;
}

void TFormMain::ExportBookmarksClick() {
  const std::string file = form::AskOutputFile(*disk_, FavDir, HTMLFileName,
                                               form::kExportFileName, *ExportDlg);
  if (file.empty()) return;
  MemoLines lines(Memo);  // untouched: the export writes a file only
  form::RunExport(FavDir, file, favorites::SystemOutput(), Actions(lines));
}

void TFormMain::TreePageClick() {
  const std::string file = form::AskOutputFile(*disk_, FavDir, HTMLFileName,
                                               form::kTreePageFileName, *TreePageDlg);
  if (file.empty()) return;
  MemoLines lines(Memo);  // untouched: the tree page is a file only
  const bool open = form::RunTreePage(FavDir, file, favorites::SystemOutput(), Actions(lines));
  last_page_ = file;
  if (open) open_page_(file);
}

const std::string& TFormMain::PageToOpen() const {
  return last_page_.empty() ? HTMLFileName : last_page_;
}

void TFormMain::OpenPageClick() { open_page_(PageToOpen()); }

void TFormMain::ExitClick() { PostMessageW(handle_, WM_CLOSE, 0, 0); }

void TFormMain::AboutClick() { ShowAboutBox(handle_); }
