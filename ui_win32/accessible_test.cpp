// What a screen reader learns of the window through Microsoft Active
// Accessibility: each window's accessible object as AccessibleObjectFromWindow
// gives it (here, under wine, from wine's oleacc), with its name, role, value
// and default action.

#include "accessible.h"

#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormMainUnit.h"
#include "texts.h"
#include "testing.h"
#include "ui_text.h"
#include "win32_text.h"
#include "window_fixture_win32.h"

namespace {

using pindrel_testing::ShortcutText;
using pindrel_testing::WriteFile;

// What the reader is told about one window's client object.
struct Seen {
  bool found = false;
  LONG role = -1;
  std::string name, value, default_action, description;
  LONG children = 0;
};

std::string Take(BSTR text) {
  if (text == nullptr) return "";
  std::string utf8 = favorites::Narrow(std::wstring_view(text, SysStringLen(text)));
  SysFreeString(text);
  return utf8;
}

VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

// Asks as a reader does: WM_GETOBJECT by way of oleacc, the system's
// object when the window gives none.
IAccessible* ObjectOf(HWND window) {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                        __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&object)))) {
    return nullptr;
  }
  return object;
}

Seen Read(HWND window) {
  Seen seen;
  IAccessible* object = ObjectOf(window);
  if (object == nullptr) return seen;
  seen.found = true;
  BSTR text = nullptr;
  if (object->get_accName(Self(), &text) == S_OK) seen.name = Take(text);
  VARIANT role;
  VariantInit(&role);
  if (object->get_accRole(Self(), &role) == S_OK && role.vt == VT_I4) seen.role = role.lVal;
  text = nullptr;
  if (object->get_accValue(Self(), &text) == S_OK) seen.value = Take(text);
  text = nullptr;
  if (object->get_accDefaultAction(Self(), &text) == S_OK) seen.default_action = Take(text);
  text = nullptr;
  if (object->get_accDescription(Self(), &text) == S_OK) seen.description = Take(text);
  object->get_accChildCount(&seen.children);
  object->Release();
  return seen;
}

// The window and every window inside it, parents before their children.
std::vector<HWND> Tree(HWND top) {
  std::vector<HWND> windows = {top};
  EnumChildWindows(
      top,
      [](HWND child, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

class Accessible : public win32_test::WindowFixture {};

TEST_F(Accessible, EveryControlHasTheRoleAndNameAReaderExpects) {
  SetText(form_->EDir, "C:\\Favorites\\");
  const struct {
    HWND window;
    LONG role;
    std::string name;
    std::string value;  // of an edit box
    bool pressable;
  } kControls[] = {
      {form_->Window(), ROLE_SYSTEM_DIALOG, "Quorvane", "", false},
      {form_->Label1, ROLE_SYSTEM_STATICTEXT, "Favorites directory:", "", false},
      {form_->EDir, ROLE_SYSTEM_TEXT, "Favorites directory:", "C:\\Favorites\\", false},
      {form_->SBDir.Window(), ROLE_SYSTEM_PUSHBUTTON, "Select Favorites directory", "", true},
      {form_->Label2, ROLE_SYSTEM_STATICTEXT, "Output file:", "", false},
      {form_->EHTMLFile, ROLE_SYSTEM_TEXT, "Output file:",
       WindowTextUtf8(form_->EHTMLFile), false},
      {form_->SBFile.Window(), ROLE_SYSTEM_PUSHBUTTON, "Select HTML output", "", true},
      {form_->BtnScan, ROLE_SYSTEM_PUSHBUTTON, "Scan", "", true},
      {form_->BtnGenerate, ROLE_SYSTEM_PUSHBUTTON, "Generate", "", true},
      {form_->Memo, ROLE_SYSTEM_TEXT, "Listing", "", false},
  };
  for (const auto& c : kControls) {
    const Seen seen = Read(c.window);
    ASSERT_TRUE(seen.found) << c.name;
    EXPECT_EQ(seen.role, c.role) << c.name;
    EXPECT_EQ(seen.name, c.name) << GetDlgCtrlID(c.window);
    if (c.role == ROLE_SYSTEM_TEXT) {
      EXPECT_EQ(seen.value, c.value) << c.name;
    }
    EXPECT_EQ(seen.default_action, c.pressable ? "Press" : "") << c.name;
  }
  EXPECT_EQ(std::string(form::kMemoName), "Listing");
  // The edit boxes tell the key that opens their pickers.
  EXPECT_EQ(Read(form_->EDir).description, "F4: choose a folder");
  EXPECT_EQ(Read(form_->EHTMLFile).description, "F4: choose a file");
  EXPECT_EQ(Read(form_->BtnScan).description, "");
}

// The reader walks the whole tree: nothing in it is nameless or of the
// anonymous role "client", except the panel, a pane that only holds the
// controls on the left.
TEST_F(Accessible, NoWindowInTheTreeIsNameless) {
  const std::vector<HWND> tree = Tree(form_->Window());
  EXPECT_EQ(tree.size(), 11u);  // the window, the panel, its 8 controls, the memo
  for (HWND window : tree) {
    const Seen seen = Read(window);
    ASSERT_TRUE(seen.found) << GetDlgCtrlID(window);
    EXPECT_NE(seen.role, ROLE_SYSTEM_CLIENT) << GetDlgCtrlID(window) << " " << seen.name;
    if (seen.role == ROLE_SYSTEM_PANE) {
      EXPECT_EQ(window, form_->LeftPanel);
      EXPECT_EQ(seen.children, 8);
    } else {
      EXPECT_NE(seen.name, "") << "nameless: control " << GetDlgCtrlID(window) << ", role "
                               << seen.role;
    }
  }
}

// A reader can read the listing whole, not only the lines in view.
TEST_F(Accessible, TheListingIsReadWhole) {
  for (int i = 0; i < 400; ++i) {
    WriteFile(dir_ / ("fav/Site " + std::to_string(1000 + i) + ".url"),
              ShortcutText("https://example.com/" + std::string(100, 'p') + std::to_string(i)));
  }
  WriteFile(dir_ / "fav/\xCE\xA9 caf\xC3\xA9.url", ShortcutText("https://omega.example/"));
  SetText(form_->EDir, dir_ / "fav");
  Click(form_->BtnScan);
  const std::string listing = MemoText();
  ASSERT_GT(listing.size(), 50000u);
  EXPECT_EQ(Read(form_->Memo).value, listing);
}

// A reader's "press" on a picture button works as a click, and it opens the
// picker even though the button never takes the focus.
TEST_F(Accessible, PressingAPictureButtonOpensItsPicker) {
  for (HWND button : {form_->SBDir.Window(), form_->SBFile.Window()}) {
    IAccessible* object = ObjectOf(button);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->accDoDefaultAction(Self()), S_OK);
    object->Release();
    Pump();
  }
  EXPECT_EQ(browse_->seen.size(), 1u);
  EXPECT_EQ(save_->seen.size(), 1u);
  EXPECT_EQ(GetFocus(), form_->EDir);
}

// Facts set again replace the old ones, and go with the window.
TEST(AccessibleFacts, LastOnesCount) {
  HWND label = CreateWindowExW(0, L"Static", L"text", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(label, nullptr);
  SetAccessibleFacts(label, {ROLE_SYSTEM_PUSHBUTTON, L"first", false, L""});
  SetAccessibleFacts(label, {ROLE_SYSTEM_STATICTEXT, L"second", false, L""});
  const Seen seen = Read(label);
  EXPECT_EQ(seen.role, ROLE_SYSTEM_STATICTEXT);
  EXPECT_EQ(seen.name, "second");
  DestroyWindow(label);
}

}  // namespace
