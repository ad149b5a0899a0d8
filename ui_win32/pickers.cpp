#include "pickers.h"

#include <cderr.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "application.h"
#include "defaults.h"
#include "texts.h"
#include "ui_text.h"
#include "win32_text.h"

namespace {

// The longest path the system takes, in characters, with its terminator.
constexpr size_t kMaxLongPath = 32768;

// The browser's status line control.
constexpr int kBrowseStatusId = 0x3743;

// What sets the page's and the bookmarks file's save dialogs apart.
struct SaveKind {
  std::string_view filter_name;
  std::string_view filter_patterns;
  std::string_view default_ext;
  bool ask_before_replacing;
};

constexpr SaveKind kPageKind = {form::kSaveFilterName, form::kSaveFilterPatterns,
                                form::kSaveDefaultExt, false};
constexpr SaveKind kExportKind = {form::kExportFilterName, form::kExportFilterPatterns,
                                  form::kExportDefaultExt, true};
constexpr SaveKind kTreePageKind = {form::kTreePageFilterName,
                                    form::kTreePageFilterPatterns,
                                    form::kTreePageDefaultExt, true};

class Win32SaveDialog : public form::SaveDialog {
 public:
  Win32SaveDialog(HWND owner, const SaveKind& kind) : owner_(owner), kind_(kind) {}

  bool Execute() override {
    // Both slashes separate a path on Windows; the dialog takes only "\".
    std::wstring name = favorites::Widen(FileName);
    std::replace(name.begin(), name.end(), L'/', L'\\');
    std::vector<wchar_t> buffer(std::max(name.size() + 1, kMaxLongPath), L'\0');
    std::copy(name.begin(), name.end(), buffer.begin());
    // The type's name and its patterns, each ending in a null, then one
    // more null.
    std::wstring filter = Text(kind_.filter_name);
    filter += L'\0';
    filter += Text(kind_.filter_patterns);
    filter += L'\0';
    const std::wstring extension = Text(kind_.default_ext);
    // A bare name starts where the default page goes.
    std::wstring folder = favorites::Widen(form::DefaultHTMLFileName());
    const size_t slash = folder.find_last_of(L'\\');
    if (slash != std::wstring::npos) folder.erase(slash == 2 ? 3 : slash);

    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner_;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrDefExt = extension.c_str();
    // The page's dialog asks no question about an existing file. The
    // process keeps its current folder, against which a relative path in
    // the boxes is taken.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING |
                (kind_.ask_before_replacing ? OFN_OVERWRITEPROMPT : 0u);
    if (!GetSaveFileNameW(&ofn)) {
      // A start name the dialog refuses (a character no file name may
      // hold) would keep it from showing at all: it shows without one.
      if (CommDlgExtendedError() != FNERR_INVALIDFILENAME) return false;
      std::fill(buffer.begin(), buffer.end(), L'\0');
      if (!GetSaveFileNameW(&ofn)) return false;
    }
    FileName = favorites::Narrow(buffer.data());
    return true;
  }

 private:
  HWND owner_;
  SaveKind kind_;
};

struct BrowseStart {
  std::wstring folder;  // to select; "" for none
  std::wstring status;
  // Until the tree's selection has left its root, the folder is asked for
  // again for a while: wine's tree now and then misses it at the start and
  // stays on the Desktop, and finds it when asked again later (on a busy
  // machine, seconds later).
  bool settled = false;
  int tries_left = 40;
};

constexpr UINT kSelectAgainMs = 250;

void SelectStartFolder(HWND dialog, const BrowseStart& start) {
  SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
               reinterpret_cast<LPARAM>(start.folder.c_str()));
}

// The timer's id is the BrowseStart, which lives as long as the dialog.
void CALLBACK SelectAgain(HWND dialog, UINT, UINT_PTR id, DWORD) {
  auto* start = reinterpret_cast<BrowseStart*>(id);
  if (start->settled || --start->tries_left < 0) {
    KillTimer(dialog, id);
    return;
  }
  SelectStartFolder(dialog, *start);
}

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM item, LPARAM data) {
  auto* start = reinterpret_cast<BrowseStart*>(data);
  if (message == BFFM_SELCHANGED) {
    // The start folder is reached, or the user has chosen another: either
    // way the selection is no longer the tree's root.
    const auto* selected = reinterpret_cast<PCIDLIST_ABSOLUTE>(item);
    if (selected != nullptr && selected->mkid.cb != 0) start->settled = true;
    return 0;
  }
  if (message != BFFM_INITIALIZED) return 0;
  // A status text too wide for its line ends in "..." where it is cut.
  if (HWND status = GetDlgItem(dialog, kBrowseStatusId)) {
    SetWindowLongPtrW(status, GWL_STYLE,
                      GetWindowLongPtrW(status, GWL_STYLE) | SS_ENDELLIPSIS);
  }
  SendMessageW(dialog, BFFM_SETSTATUSTEXTW, 0,
               reinterpret_cast<LPARAM>(start->status.c_str()));
  if (!start->folder.empty()) {
    SelectStartFolder(dialog, *start);
    if (!start->settled) {
      SetTimer(dialog, reinterpret_cast<UINT_PTR>(start), kSelectAgainMs, SelectAgain);
    }
  }
  SendMessageW(dialog, BFFM_ENABLEOK, 0, TRUE);
  CentreOnScreen(dialog);
  return 0;
}

// The file-system path of `item`; "" when it has none.
std::wstring PathOf(PCIDLIST_ABSOLUTE item) {
  std::vector<wchar_t> buffer(kMaxLongPath, L'\0');
  if (SHGetPathFromIDListEx(item, buffer.data(), static_cast<DWORD>(buffer.size()),
                            GPFIDL_DEFAULT)) {
    return buffer.data();
  }
  return L"";
}

class Win32FolderBrowser : public form::FolderBrowser {
 public:
  explicit Win32FolderBrowser(HWND owner) : owner_(owner) {}

  bool Execute() override {
    BrowseStart start{favorites::Widen(StartFolder(Selection)),
                      Text(form::kBrowseTitle)};
    Selection.clear();
    // The shell's dialogs want COM on the thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::vector<wchar_t> display_name(MAX_PATH, L'\0');
    BROWSEINFOW info = {};
    info.hwndOwner = owner_;
    info.pidlRoot = nullptr;  // the desktop
    info.pszDisplayName = display_name.data();
    info.lpszTitle = nullptr;
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&start);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (chosen != nullptr) {
      Selection = WithFinalBackslash(favorites::Narrow(PathOf(chosen)));
      CoTaskMemFree(chosen);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return chosen != nullptr;
  }

 private:
  HWND owner_;
};

}  // namespace

std::string WithFinalBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string StartFolder(std::string selection) {
  std::replace(selection.begin(), selection.end(), '/', '\\');
  const bool drive_root = selection.size() == 3 && selection[1] == ':';
  if (!drive_root && selection.size() > 1 && selection.back() == '\\') {
    selection.pop_back();
  }
  return selection;
}

std::unique_ptr<form::SaveDialog> MakeSaveDialog(HWND owner) {
  return std::make_unique<Win32SaveDialog>(owner, kPageKind);
}

std::unique_ptr<form::SaveDialog> MakeExportDialog(HWND owner) {
  return std::make_unique<Win32SaveDialog>(owner, kExportKind);
}

std::unique_ptr<form::SaveDialog> MakeTreePageDialog(HWND owner) {
  return std::make_unique<Win32SaveDialog>(owner, kTreePageKind);
}

std::unique_ptr<form::FolderBrowser> MakeFolderBrowser(HWND owner) {
  return std::make_unique<Win32FolderBrowser>(owner);
}
