// The window's menu bar: its items and keys, the bookmarks export (held
// against what pindrel-cli.exe writes, run as a program), "Open page",
// "Exit" and the About box.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormMainUnit.h"
#include "cli_testing.h"
#include "control_ids.h"
#include "handlers.h"
#include "testing.h"
#include "testing_win32.h"
#include "ui_text.h"
#include "win32_text.h"
#include "window_fixture_win32.h"
#include "window_testing_win32.h"

namespace {

using pindrel_testing::ReadFile;
using pindrel_testing::ShortcutText;
using pindrel_testing::WriteFile;
using Lines = std::vector<std::string>;

std::string ItemText(HMENU menu, UINT position) {
  wchar_t text[128] = {};
  GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
  return favorites::Narrow(text);
}

// The items of `menu` as they read, "-" for a separator.
Lines Items(HMENU menu) {
  Lines items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    items.push_back((state & MF_SEPARATOR) != 0 ? "-" : ItemText(menu, static_cast<UINT>(i)));
  }
  return items;
}

bool Greyed(HMENU menu, UINT command) {
  return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

class Menu : public win32_test::WindowFixture {
 protected:
  // What the File menu shows as it opens.
  void OpenFileMenu() {
    SendMessageW(form_->Window(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(form_->FileMenu),
                 MAKELPARAM(0, FALSE));
  }
};

TEST_F(Menu, BarHoldsFileAndHelpAboveAClientAreaOfTheSameSize) {
  HMENU bar = GetMenu(form_->Window());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(Items(bar), (Lines{"&File", "&Help"}));
  EXPECT_EQ(GetSubMenu(bar, 0), form_->FileMenu);
  EXPECT_EQ(GetSubMenu(bar, 1), form_->HelpMenu);
  EXPECT_EQ(Items(form_->FileMenu), (Lines{"&Export bookmarks...", "Generate &tree page...",
                                           "&Open page", "-", "E&xit"}));
  EXPECT_EQ(Items(form_->HelpMenu), (Lines{"&About Pindrel"}));
  // The client area keeps its size; the window grows by the bar.
  const RECT client = win32_test::ClientRect(form_->Window());
  EXPECT_EQ(client.right, 630);
  EXPECT_EQ(client.bottom, 439);
  RECT want = {0, 0, 630, 439};
  AdjustWindowRectExForDpi(&want, static_cast<DWORD>(GetWindowLongPtrW(form_->Window(), GWL_STYLE)),
                           TRUE,
                           static_cast<DWORD>(GetWindowLongPtrW(form_->Window(), GWL_EXSTYLE)),
                           form_->Dpi());
  const RECT frame = win32_test::WindowRect(form_->Window());
  EXPECT_EQ(frame.right - frame.left, want.right - want.left);
  EXPECT_EQ(frame.bottom - frame.top, want.bottom - want.top);
  // The menus have the window's only access keys: no control's text marks
  // one, and the labels show "&" as it is.
  for (HWND control : {form_->Label1, form_->Label2, form_->BtnScan, form_->BtnGenerate,
                       form_->SBDir.Window(), form_->SBFile.Window()}) {
    const std::string text = WindowTextUtf8(control);
    const bool no_prefix = (GetWindowLongPtrW(control, GWL_STYLE) & SS_NOPREFIX) != 0;
    EXPECT_TRUE(text.find('&') == std::string::npos || no_prefix) << text;
  }
}

// Alt+F and Alt+H open the menus; a letter then picks the item.
TEST_F(Menu, AltFAndAltHOpenTheMenusFromTheKeyboard) {
  SetFocus(form_->EHTMLFile);
  win32_test::PressHolding(VK_MENU, 'F');
  Press('E');  // Export bookmarks...
  EXPECT_EQ(export_->seen.size(), 1u);
  // Cancelled: nothing was written, no box shown, the focus is back.
  EXPECT_TRUE(messages_->boxes.empty());
  EXPECT_EQ(GetFocus(), form_->EHTMLFile);

  std::string about;
  const win32_test::BoxSeen box = win32_test::ShowAndRead([&] {
    win32_test::PressHolding(VK_MENU, 'H');
    Press('A');
  });
  EXPECT_EQ(box.caption, "About Pindrel");
  EXPECT_EQ(box.text, form::AboutText());
  EXPECT_EQ(box.buttons, 1);

  win32_test::PressHolding(VK_MENU, 'F');
  Press('X');  // Exit
  EXPECT_EQ(form_->Window(), nullptr);
}

TEST_F(Menu, AboutNamesTheVersionTheLicenceAndTheHome) {
  const win32_test::BoxSeen box = win32_test::ShowAndRead([&] { Choose(IDM_ABOUT); });
  EXPECT_EQ(box.caption, "About Pindrel");
  EXPECT_EQ(box.text, form::AboutText());
  for (const char* part : {"Pindrel " PINDREL_VERSION, "MIT", "https://"}) {
    EXPECT_NE(box.text.find(part), std::string::npos) << part;
  }
  EXPECT_TRUE(IsWindow(form_->Window()));
}

// The export writes, byte for byte, what `pindrel-cli.exe export` writes for
// the same tree, then says how many links went where.
TEST_F(Menu, ExportWritesWhatTheCommandLineWrites) {
  const std::string tree = MakeTree();
  WriteFile(tree + "/Links/Deep/\xCE\xA9mega.url", ShortcutText("https://omega.example/"));
  WriteFile(tree + "/Links/Deep/Caf\xE9.url", ShortcutText("http://caf\xE9.example/a?b=1&c=2"));
  WriteFile(tree + "/Empty/nothing.url", "[InternetShortcut]\r\nIconIndex=0\r\n");
  SetText(form_->EDir, tree);
  SetText(form_->EHTMLFile, dir_ / "page.htm");
  const std::string chosen = dir_ / "from menu.html";
  export_->confirm = true;
  export_->chosen = chosen;
  Choose(IDM_EXPORT);
  EXPECT_EQ(export_->seen, (Lines{form::ExportFileBeside(dir_ / "page.htm")}));

  const pindrel_testing::ProcessResult cli =
      pindrel_testing::RunCli({"export", tree, dir_ / "from cli.html"});
  ASSERT_EQ(cli.exit_code, 0) << cli.err;
  const std::string written = ReadFile(chosen);
  EXPECT_EQ(written, ReadFile(dir_ / "from cli.html"));
  EXPECT_NE(written.find("\xCE\xA9mega"), std::string::npos);
  ASSERT_EQ(messages_->boxes.size(), 1u);
  EXPECT_EQ(messages_->boxes[0].kind, "information");
  EXPECT_EQ(messages_->boxes[0].text, form::ExportedText({4, 1}, chosen));
  EXPECT_EQ(MemoText(), "");  // the export lists nothing
}

// The tree page is what `pindrel-cli.exe generate --style=tree` writes.
TEST_F(Menu, TreePageWritesWhatTheCommandLineWrites) {
  const std::string tree = MakeTree();
  WriteFile(tree + "/Links/Deep/\xCE\xA9mega.url", ShortcutText("https://omega.example/"));
  SetText(form_->EDir, tree);
  SetText(form_->EHTMLFile, dir_ / "page.htm");
  const std::string chosen = dir_ / "tree.html";
  tree_page_->confirm = true;
  tree_page_->chosen = chosen;
  Choose(IDM_TREE_PAGE);
  EXPECT_EQ(tree_page_->seen, (Lines{form::FileBeside(dir_ / "page.htm", "favorites.html")}));
  const pindrel_testing::ProcessResult cli = pindrel_testing::RunCli(
      {"generate", "--style=tree", tree, dir_ / "cli.html"});
  ASSERT_EQ(cli.exit_code, 0) << cli.err;
  EXPECT_EQ(ReadFile(chosen), ReadFile(dir_ / "cli.html"));
  ASSERT_EQ(messages_->boxes.size(), 1u);
  EXPECT_EQ(messages_->boxes[0].kind, "question");
  EXPECT_EQ(messages_->boxes[0].text,
            form::TreePageText(3, chosen) + "\n\nOpen it in the browser now?");
  EXPECT_TRUE(opened_.empty()) << "answered No";
}

// The tree page's box offers to open it; Open page opens the page last
// written, tree or classic.
TEST_F(Menu, OpenPageOpensThePageLastWritten) {
  SetText(form_->EDir, MakeTree());
  const std::string page = dir_ / "page.htm", tree = dir_ / "tree.html";
  SetText(form_->EHTMLFile, page);
  tree_page_->confirm = true;
  tree_page_->chosen = tree;
  messages_->answer = true;
  Choose(IDM_TREE_PAGE);
  EXPECT_EQ(opened_, (Lines{tree}));
  OpenFileMenu();
  EXPECT_FALSE(Greyed(form_->FileMenu, IDM_OPEN_PAGE)) << "the tree page stands";
  Choose(IDM_OPEN_PAGE);
  Click(form_->BtnGenerate);
  Choose(IDM_OPEN_PAGE);
  EXPECT_EQ(opened_, (Lines{tree, tree, page}));
}

TEST_F(Menu, ExportOfAFolderThatCannotBeReadWritesNothing) {
  SetText(form_->EDir, dir_ / "missing");
  export_->confirm = true;
  export_->chosen = dir_ / "bookmarks.html";
  Choose(IDM_EXPORT);
  ASSERT_EQ(messages_->boxes.size(), 1u);
  EXPECT_EQ(messages_->boxes[0].kind, "error");
  EXPECT_EQ(messages_->boxes[0].text.rfind("Cannot read folder '" + dir_ / "missing" + "': ", 0),
            0u)
      << messages_->boxes[0].text;
  EXPECT_FALSE(pindrel_testing::Exists(dir_ / "bookmarks.html"));
  messages_->boxes.clear();
  SetText(form_->EDir, "");
  Choose(IDM_EXPORT);
  ASSERT_EQ(messages_->boxes.size(), 1u);
  EXPECT_EQ(messages_->boxes[0].text, "No favorites directory given.");
  // Either way the folder is refused before a file is asked for.
  EXPECT_TRUE(export_->seen.empty());
}

// "Open page" is greyed out while the output box names no existing file,
// and otherwise hands the page to the browser.
TEST_F(Menu, OpenPageWaitsForThePage) {
  const std::string page = dir_ / "page.htm";
  const struct {
    std::string box;
    bool greyed;
  } kCases[] = {{page, true}, {"", true}, {dir_.path(), true}};
  for (const auto& c : kCases) {
    SetText(form_->EHTMLFile, c.box);
    OpenFileMenu();
    EXPECT_EQ(Greyed(form_->FileMenu, IDM_OPEN_PAGE), c.greyed) << c.box;
  }
  SetText(form_->EDir, MakeTree());
  SetText(form_->EHTMLFile, page);
  Click(form_->BtnGenerate);
  OpenFileMenu();
  EXPECT_FALSE(Greyed(form_->FileMenu, IDM_OPEN_PAGE));
  EXPECT_FALSE(Greyed(form_->FileMenu, IDM_EXPORT));
  Choose(IDM_OPEN_PAGE);
  EXPECT_EQ(opened_, (Lines{page}));
  // Gone again, greyed again.
  DeleteFileW(favorites::Widen(page).c_str());
  OpenFileMenu();
  EXPECT_TRUE(Greyed(form_->FileMenu, IDM_OPEN_PAGE));
}

TEST_F(Menu, ExitClosesTheWindow) {
  Choose(IDM_EXIT);
  Pump();
  EXPECT_EQ(form_->Window(), nullptr);
}

}  // namespace
