// The real message boxes and pickers, with the test as their user: a timer
// finds the box or dialog in its modal loop, reads it, and closes it.

#include "pickers.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application.h"
#include "code_page.h"
#include "testing.h"
#include "ui_text.h"
#include "win32_text.h"
#include "window_testing_win32.h"

namespace {

using pindrel_testing::TempDir;
using win32_test::BoxSeen;
using win32_test::ShowAndRead;

// An owner window away from the middle of the screen, as a user may have
// put the main window.
class OffCentreOwner {
 public:
  OffCentreOwner()
      : window_(CreateWindowExW(0, WC_STATICW, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                20, 30, 300, 200, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr)) {}
  ~OffCentreOwner() { DestroyWindow(window_); }
  HWND get() const { return window_; }

 private:
  HWND window_;
};

TEST(MessageBoxes, ShowTheirCaptionIconAndTextInTheMiddleOfTheScreen) {
  OffCentreOwner owner;
  AppMessages messages(owner.get());
  const struct {
    bool error;
    const char* text;
    const char* caption;
    LPCWSTR icon;
  } kCases[] = {
      {false, "HTML page succesfully generated.", "Information", IDI_INFORMATION},
      {true, "File access denied.", "Pindrel", IDI_HAND},
      // A name in the message shows as the listing shows it.
      {true, "caf\xE9 \xE6\x97\xA5.", "Pindrel", IDI_HAND},
  };
  for (const auto& c : kCases) {
    const BoxSeen box = ShowAndRead([&] {
      if (c.error) {
        messages.ShowError(c.text);
      } else {
        messages.ShowInformation(c.text);
      }
    });
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.text, favorites::AnsiCodePage::Default().ToUtf8(c.text));
    EXPECT_EQ(box.icon, LoadIconW(nullptr, c.icon)) << c.caption;
    EXPECT_EQ(box.buttons, 1);
    EXPECT_TRUE(win32_test::Centred(box.frame, box.work_area)) << c.caption;
    EXPECT_TRUE(IsWindowEnabled(owner.get()));  // modal while up, not after
  }
}

// The box that asks has Yes and No, and says which was chosen.
TEST(MessageBoxes, AQuestionHasYesAndNo) {
  OffCentreOwner owner;
  AppMessages messages(owner.get());
  for (const int answer : {IDYES, IDNO}) {
    bool yes = answer == IDNO;
    const BoxSeen box =
        ShowAndRead([&] { yes = messages.AskInformation("Open it in the browser now?"); }, answer);
    EXPECT_EQ(box.caption, "Information");
    EXPECT_EQ(box.text, "Open it in the browser now?");
    EXPECT_EQ(box.icon, LoadIconW(nullptr, IDI_INFORMATION));
    EXPECT_EQ(box.buttons, 2);
    EXPECT_TRUE(win32_test::Centred(box.frame, box.work_area));
    EXPECT_EQ(yes, answer == IDYES);
  }
}

// Plays the user of the next common dialog: once `ready` says the dialog
// is (or after 10 s at most), `act` looks at it and may close it; if it
// does not, the dialog is cancelled. A second dialog over the first (a
// question) is noted and answered No.
class DialogUser {
 public:
  explicit DialogUser(std::function<void(HWND)> act,
                      std::function<bool(HWND)> ready = nullptr)
      : watch_([this, act = std::move(act), ready = std::move(ready)] {
          const std::vector<HWND> dialogs = win32_test::ThreadDialogs();
          if (dialogs.empty() && dialog_ == nullptr) return false;
          if (dialog_ == nullptr) dialog_ = dialogs.front();
          if (!IsWindow(dialog_)) return true;  // done with it
          // The dialog fills in its controls after it shows: the user acts
          // a little later.
          ++ticks_;
          if (!acted_ && ticks_ >= 10 && (!ready || ready(dialog_) || ticks_ >= 1000)) {
            acted_ = true;
            act(dialog_);
            if (IsWindow(dialog_)) PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
            return false;
          }
          for (HWND other : dialogs) {
            if (other != dialog_) {
              questions.push_back(WindowTextUtf8(GetDlgItem(other, 0xFFFF)));
              PostMessageW(other, WM_COMMAND, IDNO, 0);
              PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
            }
          }
          return false;
        }) {}
  std::vector<std::string> questions;

 private:
  HWND dialog_ = nullptr;
  int ticks_ = 0;
  bool acted_ = false;
  win32_test::Every20Ms watch_;
};

// The first visible child of `dialog` of the class `kind` whose control id
// is `id` (0: any).
HWND Child(HWND dialog, const wchar_t* kind, int id = 0) {
  struct Search {
    const wchar_t* kind;
    int id;
    HWND found;
  } search = {kind, id, nullptr};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (_wcsicmp(name, s->kind) == 0 && IsWindowVisible(child) &&
            (s->id == 0 || GetDlgCtrlID(child) == s->id)) {
          s->found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The file name box of a save dialog: the edit box inside its combo box
// (cmb13), or a plain one (edt1).
HWND FileNameBox(HWND dialog) {
  constexpr int kFileNameEdit = 0x480, kFileNameCombo = 0x47C;
  if (HWND combo = GetDlgItem(dialog, kFileNameCombo)) {
    HWND edit = Child(combo, WC_EDITW);
    return edit != nullptr ? edit : combo;
  }
  return GetDlgItem(dialog, kFileNameEdit);
}

TEST(RealPickers, SaveDialogOffersOneTypeAndAddsTheExtension) {
  TempDir dir;
  const std::string folder = favorites::Narrow(favorites::Widen(dir.path()));
  std::unique_ptr<form::SaveDialog> save = MakeSaveDialog(nullptr);
  save->FileName = dir / "start.htm";
  std::string start_name, file_type;
  LRESULT file_types = 0;
  DialogUser user([&](HWND dialog) {
    start_name = WindowTextUtf8(FileNameBox(dialog));
    const HWND types = GetDlgItem(dialog, 0x470);  // the type combo box
    file_type = WindowTextUtf8(types);
    file_types = SendMessageW(types, CB_GETCOUNT, 0, 0);
    // The user types a name without an extension and confirms.
    SetWindowTextUtf8(FileNameBox(dialog), "chosen");
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(save->Execute());
  EXPECT_EQ(start_name, "start.htm");
  EXPECT_EQ(file_type, "HTML files (*.htm;*.html)");
  EXPECT_EQ(file_types, 1);
  std::string want = dir / "chosen.htm";
  for (char& c : want) c = c == '/' ? '\\' : c;
  EXPECT_EQ(save->FileName, want);
  EXPECT_TRUE(user.questions.empty());
}

TEST(RealPickers, SaveDialogTakesAnExistingFileWithoutAQuestion) {
  TempDir dir;
  pindrel_testing::WriteFile(dir / "old.htm", "old");
  std::unique_ptr<form::SaveDialog> save = MakeSaveDialog(nullptr);
  save->FileName = dir / "old.htm";
  DialogUser user([&](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDOK, 0); });
  ASSERT_TRUE(save->Execute());
  EXPECT_TRUE(user.questions.empty()) << user.questions.front();
  EXPECT_NE(save->FileName.find("old.htm"), std::string::npos);

  // Cancelled, it leaves FileName as it was.
  save->FileName = "unchanged.htm";
  DialogUser cancelling([](HWND) {});
  EXPECT_FALSE(save->Execute());
  EXPECT_EQ(save->FileName, "unchanged.htm");

  // A name no file may have still lets the dialog show (Windows refuses
  // such a start name, wine shows it as it is).
  save->FileName = dir / "bad|name.htm";
  bool shown = false;
  DialogUser refused([&](HWND) { shown = true; });
  EXPECT_FALSE(save->Execute());
  EXPECT_TRUE(shown);
  EXPECT_EQ(save->FileName, dir / "bad|name.htm");
}

// The text of the item selected in the tree of `dialog`.
std::string TreeSelection(HWND dialog) {
  HWND tree = Child(dialog, WC_TREEVIEWW);
  if (tree == nullptr) return "";
  wchar_t text[MAX_PATH] = {};
  TVITEMW item = {};
  item.mask = TVIF_TEXT;
  item.hItem = TreeView_GetSelection(tree);
  item.pszText = text;
  item.cchTextMax = MAX_PATH;
  if (item.hItem == nullptr || !TreeView_GetItem(tree, &item)) return "";
  return favorites::Narrow(text);
}

TEST(RealPickers, FolderBrowserStartsAtTheFolderAndGivesItWithABackslash) {
  TempDir dir;
  pindrel_testing::MakeDirs(dir / "Fav Start");
  std::unique_ptr<form::FolderBrowser> browse = MakeFolderBrowser(nullptr);
  browse->Selection = dir / "Fav Start\\";
  std::string selected, status;
  bool ok_enabled = false;
  RECT frame = {}, work_area = {};
  // The user waits for the tree to select the folder, which it does a
  // while after it shows.
  auto starts_at_folder = [](HWND dialog) { return TreeSelection(dialog) == "Fav Start"; };
  DialogUser user([&](HWND dialog) {
    selected = TreeSelection(dialog);
    status = WindowTextUtf8(GetDlgItem(dialog, 0x3743));
    ok_enabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
    GetWindowRect(dialog, &frame);
    work_area = WorkArea(dialog);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
  }, starts_at_folder);
  ASSERT_TRUE(browse->Execute());
  EXPECT_EQ(selected, "Fav Start");
  EXPECT_EQ(status, "Select source favorites directory:");
  EXPECT_TRUE(ok_enabled);
  EXPECT_TRUE(win32_test::Centred(frame, work_area));
  std::string want = dir / "Fav Start\\";
  for (char& c : want) c = c == '/' ? '\\' : c;
  EXPECT_EQ(browse->Selection, want);

  DialogUser cancelling([](HWND) {});
  EXPECT_FALSE(browse->Execute());
  EXPECT_EQ(browse->Selection, "");
}

TEST(PickerPaths, TheBrowserStartsWithoutAndEndsWithOneFinalBackslash) {
  const struct {
    const char* selection;
    const char* start;
    const char* chosen;
    const char* result;
  } kCases[] = {
      {"C:\\Fav\\", "C:\\Fav", "C:\\Fav", "C:\\Fav\\"},
      {"C:\\", "C:\\", "C:\\", "C:\\"},
      {"C:/Users/ann/Fav/", "C:\\Users\\ann\\Fav", "D:\\x\\", "D:\\x\\"},
      {"\\\\server\\share\\", "\\\\server\\share", "\\\\server\\share", "\\\\server\\share\\"},
      {"", "", "", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(StartFolder(c.selection), c.start) << c.selection;
    EXPECT_EQ(WithFinalBackslash(c.chosen), c.result) << c.chosen;
  }
}

}  // namespace
