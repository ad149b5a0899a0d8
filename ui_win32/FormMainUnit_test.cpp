// Drives the real Windows window in this process (window_fixture_win32.h)
// and reads the listing back with WM_GETTEXT. The pickers and the message
// boxes are stand-ins here (pickers_test.cpp has the real ones); the menu
// bar, the keyboard's way to the pickers and what screen readers see are in
// menu_test.cpp and accessible_test.cpp.

#include "FormMainUnit.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "application.h"
#include "control_ids.h"
#include "defaults.h"
#include "scan_dir.h"
#include "fake_pickers.h"
#include "testing.h"
#include "testing_win32.h"
#include "ui_text.h"
#include "win32_text.h"
#include "window_fixture_win32.h"
#include "window_testing_win32.h"

namespace {

using form::FakeFolderBrowser;
using form::FakeSaveDialog;
using pindrel_testing::HookedDisk;
using pindrel_testing::ReadFile;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;
using Lines = std::vector<std::string>;

using win32_test::ClientRect;
using win32_test::CursorIsBusy;
using win32_test::FakeMessages;
using win32_test::PlaceOf;
using win32_test::Rect;
using win32_test::SameRect;
using win32_test::WindowRect;

class Window : public win32_test::WindowFixture {};

TEST_F(Window, StartsWithTheDefaultsTheFolderSelectedAndTheFocusInIt) {
  EXPECT_EQ(WindowTextUtf8(form_->Window()), "Quorvane");
  EXPECT_EQ(WindowTextUtf8(form_->EDir), form::DefaultFavDir());
  EXPECT_EQ(WindowTextUtf8(form_->EHTMLFile), form::DefaultHTMLFileName());
  EXPECT_EQ(MemoText(), "");
  EXPECT_EQ(GetFocus(), form_->EDir);
  DWORD start = 1, end = 0;
  SendMessageW(form_->EDir, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, static_cast<DWORD>(GetWindowTextLengthW(form_->EDir)));
  // Typing replaces the folder, and Enter at once scans what was typed.
  const std::string tree = MakeTree();
  for (const char c : tree) SendMessageW(form_->EDir, WM_CHAR, static_cast<unsigned char>(c), 0);
  EXPECT_EQ(WindowTextUtf8(form_->EDir), tree);
  Press(VK_RETURN);
  EXPECT_EQ(MemoLines(), kTreeLines);
}

TEST_F(Window, LaysOutThePartsAt96DpiAndCentresTheWindow) {
  ASSERT_EQ(form_->Dpi(), 96u);
  const RECT client = ClientRect(form_->Window());
  EXPECT_EQ(client.right, 630);
  EXPECT_EQ(client.bottom, 439);
  const struct {
    HWND control;
    RECT place;
  } kPlaces[] = {
      {form_->LeftPanel, Rect(0, 0, 182, 439)},  {form_->Memo, Rect(182, 0, 448, 439)},
      {form_->EDir, Rect(8, 40, 137, 24)},       {form_->SBDir.Window(), Rect(147, 40, 25, 25)},
      {form_->EHTMLFile, Rect(8, 96, 137, 24)},  {form_->SBFile.Window(), Rect(147, 96, 25, 25)},
      {form_->BtnScan, Rect(8, 172, 78, 26)},    {form_->BtnGenerate, Rect(94, 172, 78, 26)},
  };
  for (const auto& p : kPlaces) {
    EXPECT_TRUE(SameRect(p.place, PlaceOf(p.control))) << GetDlgCtrlID(p.control);
  }
  // The labels stand at their places, as large as their captions.
  for (const auto& [label, left, top] : {std::tuple{form_->Label1, 8, 18},
                                          std::tuple{form_->Label2, 8, 76}}) {
    const RECT place = PlaceOf(label);
    EXPECT_EQ(place.left, left);
    EXPECT_EQ(place.top, top);
    EXPECT_EQ(place.bottom - place.top, win32_test::TextSize(label).cy);
    EXPECT_EQ(place.right - place.left, win32_test::TextSize(label).cx);
  }
  EXPECT_TRUE(win32_test::Centred(WindowRect(form_->Window()), WorkArea(form_->Window())));
  // The listing: read-only, many lines, long lines not wrapped.
  const LONG_PTR memo_style = GetWindowLongPtrW(form_->Memo, GWL_STYLE);
  for (const LONG_PTR style : {ES_MULTILINE, ES_READONLY, ES_AUTOHSCROLL}) {
    EXPECT_EQ(memo_style & style, style) << std::hex << style;
  }
}

TEST_F(Window, ResizingGrowsOnlyTheMemo) {
  RECT outer = Rect(0, 0, 900, 600);
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(form_->Window(), GWL_STYLE)),
                     TRUE, static_cast<DWORD>(GetWindowLongPtrW(form_->Window(), GWL_EXSTYLE)));
  SetWindowPos(form_->Window(), nullptr, 0, 0, outer.right - outer.left,
               outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  const RECT panel = Rect(0, 0, 182, 600), memo = Rect(182, 0, 718, 600),
             generate = Rect(94, 172, 78, 26), sb_file = Rect(147, 96, 25, 25);
  EXPECT_TRUE(SameRect(panel, PlaceOf(form_->LeftPanel)));
  EXPECT_TRUE(SameRect(memo, PlaceOf(form_->Memo)));
  EXPECT_TRUE(SameRect(generate, PlaceOf(form_->BtnGenerate)));
  EXPECT_TRUE(SameRect(sb_file, PlaceOf(form_->SBFile.Window())));
}

// A monitor of another DPI: the layout, the fonts and the pictures follow.
TEST_F(Window, ScalesEverythingWhenTheDpiChanges) {
  const struct {
    UINT dpi;
    int glyph_scale;
  } kCases[] = {{144, 1}, {120, 1}, {192, 2}, {288, 3}, {96, 1}};
  for (const auto& c : kCases) {
    const double f = c.dpi / 96.0;
    RECT suggested = Rect(10, 10, 700, 500);
    SendMessageW(form_->Window(), WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(form_->Dpi(), c.dpi);
    const RECT scan = Rect(Scale(8, c.dpi), Scale(172, c.dpi), Scale(78, c.dpi), Scale(26, c.dpi));
    EXPECT_TRUE(SameRect(scan, PlaceOf(form_->BtnScan))) << c.dpi;
    EXPECT_EQ(PlaceOf(form_->Memo).left, Scale(182, c.dpi)) << c.dpi;
    EXPECT_EQ(PlaceOf(form_->SBDir.Window()).right - PlaceOf(form_->SBDir.Window()).left,
              Scale(25, c.dpi));
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form_->Memo, WM_GETFONT, 0, 0)),
               sizeof font, &font);
    EXPECT_EQ(font.lfHeight, -static_cast<LONG>(13 * f + 0.5)) << c.dpi;
    // The bitmap face at 96 dpi only, its outline twin at other scales.
    EXPECT_STREQ(font.lfFaceName, c.dpi == 96 ? L"MS Sans Serif" : L"Microsoft Sans Serif")
        << c.dpi;
    EXPECT_EQ(SpeedButton::GlyphScale(Scale(25, c.dpi), c.dpi), c.glyph_scale);
    EXPECT_TRUE(win32_test::ShowsGlyph(form_->SBDir, true, c.glyph_scale)) << c.dpi;
  }
}

TEST_F(Window, GlyphsAreWholePixelSquaresWithTheBackgroundLeftOut) {
  for (SpeedButton* button : {&form_->SBDir, &form_->SBFile}) {
    for (const bool enabled : {true, false}) {
      EnableWindow(button->Window(), enabled);
      for (const int scale : {1, 2, 3}) {
        SetWindowPos(button->Window(), nullptr, 0, 0, 25 * scale, 25 * scale,
                     SWP_NOMOVE | SWP_NOZORDER);
        button->SetScale(scale);
        EXPECT_TRUE(win32_test::ShowsGlyph(*button, enabled, scale))
            << GetDlgCtrlID(button->Window()) << (enabled ? " enabled" : " disabled")
            << " at " << scale;
      }
    }
  }
}

TEST_F(Window, ScanListsTheTreeAndASecondScanAppends) {
  SetText(form_->EDir, MakeTree());
  Click(form_->BtnScan);
  EXPECT_EQ(MemoLines(), kTreeLines);
  Click(form_->BtnScan);
  Lines twice = kTreeLines;
  twice.insert(twice.end(), kTreeLines.begin(), kTreeLines.end());
  EXPECT_EQ(MemoLines(), twice);
  // A folder that does not exist appends nothing, and says so.
  SetText(form_->EDir, dir_ / "missing");
  Click(form_->BtnScan);
  EXPECT_EQ(MemoLines(), twice);
  ASSERT_EQ(messages_->boxes.size(), 1u);
  EXPECT_EQ(messages_->boxes[0].text,
            "Cannot read folder '" + dir_ / "missing" +
                "': " + favorites::SystemMessage(ERROR_FILE_NOT_FOUND) + ".");
  messages_->boxes.clear();
  // The listing is what the core gives for the same tree.
  EXPECT_EQ(Lines(twice.begin(), twice.begin() + 5),
            pindrel_testing::ScanWithSystemDisk(dir_ / "fav"));
}

// Names in Unicode show as they are; URL bytes of a Windows code page show
// as their characters, as on the page.
TEST_F(Window, ScanShowsUnicodeNamesAndCodePageBytes) {
  WriteFile(dir_ / "fav/\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.url",
            pindrel_testing::ShortcutText("http://caf\xE9.example/"));
  SetText(form_->EDir, dir_ / "fav");
  Click(form_->BtnScan);
  EXPECT_EQ(MemoText(),
            " \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\r\n =  http://caf\xC3\xA9.example/\r\n");
}

// An edit box holds 32,767 characters unless told otherwise; the listing
// has no limit but the system's.
TEST_F(Window, AListingBeyondTheEditBoxDefaultLimitIsWhole) {
  const std::string long_url = "https://example.com/" + std::string(150, 'u');
  for (int i = 0; i < 300; ++i) {
    WriteFile(dir_ / ("fav/Site " + std::to_string(1000 + i) + ".url"),
              pindrel_testing::ShortcutText(long_url + std::to_string(i)));
  }
  SetText(form_->EDir, dir_ / "fav");
  Click(form_->BtnScan);
  Click(form_->BtnScan);
  const Lines once = pindrel_testing::ScanWithSystemDisk(dir_ / "fav");
  ASSERT_EQ(once.size(), 600u);
  Lines twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_GT(GetWindowTextLengthW(form_->Memo), 100000);
  EXPECT_EQ(MemoLines(), twice);
}

TEST_F(Window, ScanLeavesTheCaretAfterTheLastLineInView) {
  for (int i = 0; i < 60; ++i) {
    WriteFile(dir_ / ("fav/Site " + std::to_string(100 + i) + ".url"),
              pindrel_testing::ShortcutText("https://example.com/" + std::to_string(i)));
  }
  SetText(form_->EDir, dir_ / "fav");
  SendMessageW(form_->Memo, EM_SETSEL, 0, -1);
  Click(form_->BtnScan);
  DWORD start = 0, end = 0;
  SendMessageW(form_->Memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  const DWORD length = static_cast<DWORD>(GetWindowTextLengthW(form_->Memo));
  EXPECT_EQ(start, length);
  EXPECT_EQ(end, length);
  // 120 lines do not fit: the text has scrolled so that the caret's line,
  // the empty one after the last, shows at the bottom.
  const auto first = static_cast<int>(SendMessageW(form_->Memo, EM_GETFIRSTVISIBLELINE, 0, 0));
  const auto lines = static_cast<int>(SendMessageW(form_->Memo, EM_GETLINECOUNT, 0, 0));
  const int visible = win32_test::VisibleLines(form_->Memo);
  EXPECT_EQ(lines, 121);
  EXPECT_GT(first, 0);
  EXPECT_GE(first + visible, lines) << "first " << first << ", visible " << visible;
}

TEST_F(Window, TabVisitsTheControlsInOrderAndSkipsTheSpeedButtons) {
  ASSERT_EQ(GetFocus(), form_->EDir);
  const HWND kOrder[] = {form_->EHTMLFile, form_->BtnScan, form_->BtnGenerate,
                         form_->Memo, form_->EDir};
  for (const HWND next : kOrder) {
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), next) << GetDlgCtrlID(GetFocus());
  }
  Press(VK_TAB, true);
  EXPECT_EQ(GetFocus(), form_->Memo);
  // A click on a speed button leaves the focus where it was.
  SetFocus(form_->EHTMLFile);
  const RECT sb = ClientRect(form_->SBDir.Window());
  SendMessageW(form_->SBDir.Window(), WM_LBUTTONDOWN, MK_LBUTTON,
               MAKELPARAM(sb.right / 2, sb.bottom / 2));
  SendMessageW(form_->SBDir.Window(), WM_LBUTTONUP, 0, MAKELPARAM(sb.right / 2, sb.bottom / 2));
  EXPECT_EQ(browse_->seen.size(), 1u);
  EXPECT_EQ(GetFocus(), form_->EHTMLFile);
  // Nor do the arrow keys on a push button give a speed button the focus.
  for (const HWND button : {form_->BtnScan, form_->BtnGenerate}) {
    for (const int key : {VK_UP, VK_LEFT, VK_DOWN, VK_RIGHT}) {
      SetFocus(button);
      Press(static_cast<WORD>(key));
      const HWND focus = GetFocus();
      EXPECT_NE(focus, form_->SBDir.Window()) << GetDlgCtrlID(button) << " key " << key;
      EXPECT_NE(focus, form_->SBFile.Window()) << GetDlgCtrlID(button) << " key " << key;
      EXPECT_NE(GetWindowLongPtrW(focus, GWL_STYLE) & WS_TABSTOP, 0) << " key " << key;
    }
  }
}

bool IsDefault(HWND button) {
  return (GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

TEST_F(Window, EnterRunsTheDefaultOrTheFocusedButtonAndEscDoesNothing) {
  SetText(form_->EDir, MakeTree());
  SetText(form_->EHTMLFile, dir_ / "page.htm");
  const struct {
    HWND focus;
    WORD key;
    size_t memo_lines;  // after the key
    size_t boxes;       // success boxes after the key
    bool scan_default;  // the heavy frame on Scan (else on Generate)
  } kCases[] = {
      {form_->EDir, VK_RETURN, 5, 0, true},
      {form_->EHTMLFile, VK_RETURN, 10, 0, true},
      {form_->BtnScan, VK_RETURN, 15, 0, true},
      {form_->BtnGenerate, VK_RETURN, 15, 1, false},
      {form_->Memo, VK_RETURN, 15, 1, true},
      {form_->EDir, VK_ESCAPE, 15, 1, true},
      {form_->BtnGenerate, VK_ESCAPE, 15, 1, false},
      {form_->Memo, VK_ESCAPE, 15, 1, true},
  };
  for (const auto& c : kCases) {
    SetFocus(c.focus);
    Pump();
    EXPECT_EQ(IsDefault(form_->BtnScan), c.scan_default) << GetDlgCtrlID(c.focus);
    EXPECT_EQ(IsDefault(form_->BtnGenerate), !c.scan_default) << GetDlgCtrlID(c.focus);
    Press(c.key);
    EXPECT_EQ(MemoLines().size(), c.memo_lines) << GetDlgCtrlID(c.focus) << " key " << c.key;
    EXPECT_EQ(messages_->boxes.size(), c.boxes) << GetDlgCtrlID(c.focus) << " key " << c.key;
    EXPECT_TRUE(IsWindowVisible(form_->Window()));
  }
  EXPECT_EQ(ReadFile(dir_ / "page.htm").substr(0, 7), "<html><");
}

TEST_F(Window, GenerateWritesThePageAndReportsSuccess) {
  SetText(form_->EDir, MakeTree());
  const std::string page = dir_ / "page.htm";
  SetText(form_->EHTMLFile, page);
  Click(form_->BtnGenerate);
  ASSERT_EQ(messages_->boxes.size(), 1u);
  EXPECT_EQ(messages_->boxes[0].kind, "information");
  EXPECT_EQ(messages_->boxes[0].text, "HTML page succesfully generated.");
  EXPECT_FALSE(messages_->boxes[0].busy_cursor);
  EXPECT_EQ(ReadFile(page),
            "<html><head><title>My Favorites</title>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
            "</head>\r\n"
            "<p><font size=5><strong>Links</strong></font></p>\r\n"
            "<p><a href=\"https://mail.example/\">Mail</a></p>\r\n"
            "<p><font size=5><strong>Miscellaneous</strong></font></p>\r\n"
            "<p><a href=\"https://start.example/?a=1&amp;b=2\">Start</a></p>\r\n"
            "</body></html>\r\n");
  EXPECT_EQ(MemoText(), "");  // a Generate leaves the listing alone
}

TEST_F(Window, FailedGenerateShowsTheErrorWithAFullStopAndGoesOn) {
  SetText(form_->EDir, MakeTree());
  SetText(form_->EHTMLFile, dir_ / "missing/page.htm");
  Click(form_->BtnGenerate);
  ASSERT_EQ(messages_->boxes.size(), 1u);
  EXPECT_EQ(messages_->boxes[0].kind, "error");
  EXPECT_EQ(messages_->boxes[0].text,
            "Invalid filename.\n'" + dir_ / "missing/page.htm" + "': " +
                favorites::SystemMessage(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(messages_->boxes[0].busy_cursor);
  EXPECT_FALSE(CursorIsBusy());
  // The window goes on: a Scan lists, and a Generate to a good path succeeds.
  Click(form_->BtnScan);
  EXPECT_EQ(MemoLines(), kTreeLines);
  SetText(form_->EHTMLFile, dir_ / "page.htm");
  Click(form_->BtnGenerate);
  ASSERT_EQ(messages_->boxes.size(), 2u);
  EXPECT_EQ(messages_->boxes[1].kind, "information");
}

TEST_F(Window, PickersFillTheEditBoxesOrChangeNothing) {
  const std::string fav = form::DefaultFavDir(), page = form::DefaultHTMLFileName();
  browse_->chosen = "D:\\Favorites\\";
  save_->chosen = "D:\\out\\page.htm";
  Click(form_->SBDir.Window());  // both cancelled
  Click(form_->SBFile.Window());
  EXPECT_EQ(WindowTextUtf8(form_->EDir), fav);
  EXPECT_EQ(WindowTextUtf8(form_->EHTMLFile), page);
  browse_->confirm = save_->confirm = true;
  Click(form_->SBDir.Window());
  Click(form_->SBFile.Window());
  EXPECT_EQ(WindowTextUtf8(form_->EDir), "D:\\Favorites\\");
  EXPECT_EQ(WindowTextUtf8(form_->EHTMLFile), "D:\\out\\page.htm");
  // Each picker started from what its edit box held.
  EXPECT_EQ(browse_->seen, (Lines{fav, fav}));
  EXPECT_EQ(save_->seen, (Lines{page, page}));
  Click(form_->SBDir.Window());
  EXPECT_EQ(browse_->seen.back(), "D:\\Favorites\\");
  // What was picked is what the next Scan walks.
  browse_->chosen = MakeTree() + "\\";
  Click(form_->SBDir.Window());
  Click(form_->BtnScan);
  EXPECT_EQ(MemoLines(), kTreeLines);
}

TEST_F(Window, ActionsRunUnderTheBusyCursorAndLetNoInputThrough) {
  const std::string tree = MakeTree();
  // At its first search the walk finds a key waiting for the folder box; at
  // every search it notes the cursor and the box's text.
  std::vector<bool> busy;
  std::vector<std::string> texts;
  disk_->on_search = [&] {
    if (busy.empty()) PostMessageW(form_->EDir, WM_CHAR, 'x', 0);
    busy.push_back(CursorIsBusy());
    texts.push_back(WindowTextUtf8(form_->EDir));
  };
  for (const HWND button : {form_->BtnScan, form_->BtnGenerate}) {
    SetText(form_->EDir, tree);
    SendMessageW(form_->EDir, EM_SETSEL, 0, -1);
    SetText(form_->EHTMLFile, dir_ / "page.htm");
    busy.clear();
    texts.clear();
    Click(button);
    ASSERT_FALSE(busy.empty());
    EXPECT_EQ(busy, std::vector<bool>(busy.size(), true)) << GetDlgCtrlID(button);
    EXPECT_EQ(texts, Lines(texts.size(), tree)) << GetDlgCtrlID(button);
    EXPECT_FALSE(CursorIsBusy());
    // Once the action is over, the key waiting all along arrives.
    Pump();
    EXPECT_NE(WindowTextUtf8(form_->EDir), tree);
  }
  ASSERT_EQ(messages_->boxes.size(), 1u);
  EXPECT_FALSE(messages_->boxes[0].busy_cursor);
}

TEST_F(Window, HintsShowForTheFourButtonsOnly) {
  const HWND hints = form_->Hints();
  ASSERT_NE(hints, nullptr);
  EXPECT_EQ(SendMessageW(hints, TTM_GETTOOLCOUNT, 0, 0), 4);
  const struct {
    HWND control;
    const char* hint;
  } kHints[] = {{form_->SBDir.Window(), "Select Favorites directory"},
                {form_->SBFile.Window(), "Select HTML output"},
                {form_->BtnScan, "Only scans for URLs in Favorites directory"},
                {form_->BtnGenerate, "Generates HTML code"},
                {form_->EDir, ""}, {form_->Memo, ""}, {form_->Label1, ""}};
  for (const auto& h : kHints) {
    wchar_t text[256] = {};
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.hwnd = GetParent(h.control);
    tool.uId = reinterpret_cast<UINT_PTR>(h.control);
    tool.lpszText = text;
    SendMessageW(hints, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(favorites::Narrow(text), h.hint) << GetDlgCtrlID(h.control);
  }
}

// F4 or Alt+Down in an edit box opens its picker, as in a combo box; the
// focus stays in the box, and elsewhere the keys open nothing.
TEST_F(Window, F4AndAltDownOpenTheEditBoxsPicker) {
  browse_->confirm = save_->confirm = true;
  browse_->chosen = "D:\\Picked\\";
  save_->chosen = "D:\\picked.htm";
  const struct {
    HWND box;
    bool alt;  // Alt+Down, else F4
    size_t browsed, saved;  // pickers opened so far
  } kCases[] = {
      {form_->EDir, false, 1, 0},
      {form_->EHTMLFile, false, 1, 1},
      {form_->EDir, true, 2, 1},
      {form_->EHTMLFile, true, 2, 2},
  };
  for (const auto& c : kCases) {
    SetFocus(c.box);
    Pump();
    if (c.alt) {
      PressHolding(VK_MENU, VK_DOWN);
    } else {
      Press(VK_F4);
    }
    EXPECT_EQ(browse_->seen.size(), c.browsed) << GetDlgCtrlID(c.box) << (c.alt ? " Alt+Down" : " F4");
    EXPECT_EQ(save_->seen.size(), c.saved) << GetDlgCtrlID(c.box) << (c.alt ? " Alt+Down" : " F4");
    EXPECT_EQ(GetFocus(), c.box);
  }
  EXPECT_EQ(WindowTextUtf8(form_->EDir), "D:\\Picked\\");
  EXPECT_EQ(WindowTextUtf8(form_->EHTMLFile), "D:\\picked.htm");
  // No menu was left open by the Alt key: typing goes to the box.
  SetFocus(form_->EDir);
  SendMessageW(form_->EDir, EM_SETSEL, 0, -1);
  Press('Q');
  EXPECT_EQ(WindowTextUtf8(form_->EDir), "q");
  // On the buttons and the listing, and with Ctrl, the keys open nothing.
  for (HWND other : {form_->BtnScan, form_->BtnGenerate, form_->Memo}) {
    SetFocus(other);
    Press(VK_F4);
    PressHolding(VK_MENU, VK_DOWN);
  }
  SetFocus(form_->EDir);
  PressHolding(VK_CONTROL, VK_F4);
  EXPECT_EQ(browse_->seen.size(), 2u);
  EXPECT_EQ(save_->seen.size(), 2u);
  EXPECT_TRUE(IsWindow(form_->Window()));
}

// At any scale the window, frame and menu bar included, fits the work area
// of its monitor; what is missing comes off the listing.
TEST_F(Window, NeverLargerThanTheWorkArea) {
  const RECT area = WorkArea(form_->Window());
  const LONG area_width = area.right - area.left, area_height = area.bottom - area.top;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(form_->Window(), GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(form_->Window(), GWL_EXSTYLE));
  for (const UINT dpi : {144u, 192u, 288u, 384u, 96u}) {
    // What the system suggests: the client area scaled, at the top left.
    RECT suggested = {0, 0, Scale(630, dpi), Scale(439, dpi)};
    AdjustWindowRectExForDpi(&suggested, style, TRUE, ex_style, dpi);
    OffsetRect(&suggested, area.left - suggested.left, area.top - suggested.top);
    SendMessageW(form_->Window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    const RECT frame = WindowRect(form_->Window());
    RECT inside;
    IntersectRect(&inside, &frame, &area);
    EXPECT_TRUE(EqualRect(&inside, &frame))
        << dpi << ": " << win32_test::Describe(frame) << " in " << win32_test::Describe(area);
    const bool fits = suggested.right - suggested.left <= area_width &&
                      suggested.bottom - suggested.top <= area_height;
    if (fits) {
      EXPECT_TRUE(SameRect(suggested, frame)) << dpi;
    }
    // The panel keeps its width; the listing takes the rest.
    const RECT client = ClientRect(form_->Window());
    EXPECT_EQ(PlaceOf(form_->LeftPanel).right, Scale(182, dpi)) << dpi;
    EXPECT_EQ(PlaceOf(form_->Memo).right, client.right) << dpi;
    EXPECT_EQ(PlaceOf(form_->Memo).bottom, client.bottom) << dpi;
  }
}

// The glyphs grow by whole pixels and never crowd their buttons: a margin of
// at least 4 pixels at 96 dpi, scaled, on every side.
TEST(SpeedButtonGlyph, LeavesAMarginAtEveryScale) {
  const struct {
    UINT dpi;
    int scale;
  } kCases[] = {{96, 1}, {120, 1}, {144, 1}, {168, 1}, {192, 2}, {240, 2}, {288, 3}, {384, 4}};
  for (const auto& c : kCases) {
    const int side = Scale(25, c.dpi), margin = Scale(4, c.dpi);
    const int scale = SpeedButton::GlyphScale(side, c.dpi);
    EXPECT_EQ(scale, c.scale) << c.dpi;
    EXPECT_LE(16 * scale + 2 * margin, side) << c.dpi;
  }
  // At 1.5 the old rule's 32-pixel glyph filled 38 of 38 pixels but 6.
  EXPECT_EQ(SpeedButton::GlyphScale(38, 144), 1);
}

TEST(SpeedButtonCreate, FailsWithoutItsPicture) {
  HWND parent = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  SpeedButton button;
  EXPECT_FALSE(button.Create(parent, 7, GetModuleHandleW(nullptr), 9999, L"name"));
  EXPECT_EQ(button.Window(), nullptr);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
  EXPECT_TRUE(button.Create(parent, 7, GetModuleHandleW(nullptr), IDB_FOLDER, L"name"));
  EXPECT_EQ(WindowTextUtf8(button.Window()), "name");
  DestroyWindow(parent);
}

// A control the system will not make ends the window's making with the
// reason, and takes the window with it; nothing is left half made.
thread_local int creations_left = -1;  // child windows to let through; -1: all

LRESULT CALLBACK RefuseChild(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lparam);
    if ((create->lpcs->style & WS_CHILD) != 0 && creations_left >= 0 && creations_left-- == 0) {
      return 1;  // refused
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

TEST(WindowMaking, AControlThatCannotBeMadeEndsItCleanly) {
  HHOOK hook = SetWindowsHookExW(WH_CBT, RefuseChild, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  // The panel, its eight controls and the memo, each refused in turn.
  for (int refused = 0; refused < 10; ++refused) {
    creations_left = refused;
    TFormMain::Parts parts;
    parts.messages = std::make_unique<FakeMessages>();
    try {
      TFormMain form(std::move(parts));
      ADD_FAILURE() << "made without child " << refused;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("cannot create the window's controls: ", 0), 0u)
          << e.what();
    }
    EXPECT_EQ(FindWindowW(PINDREL_FORM_CLASS, nullptr), nullptr) << "child " << refused;
  }
  creations_left = -1;
  UnhookWindowsHookEx(hook);
  TFormMain form;  // and with nothing refused, it is made
  EXPECT_NE(form.Window(), nullptr);
}

// The program's icon is the shared one, which the system keeps and nobody
// destroys, however many windows are made.
TEST_F(Window, UsesTheSharedProgramIcon) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HICON big = ProgramIcon(instance, SM_CXICON, SM_CYICON);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big, ProgramIcon(instance, SM_CXICON, SM_CYICON));
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrW(form_->Window(), GCLP_HICON)), big);
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrW(form_->Window(), GCLP_HICONSM)),
            ProgramIcon(instance, SM_CXSMICON, SM_CYSMICON));
  Application app(instance);
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrW(app.Window(), GCLP_HICON)), big);
}

// The program's arrangement: the hidden window "Pindrel" on the task bar
// owns the window "Quorvane".
TEST(ApplicationWindow, OwnsTheWindowAndStandsForItOnTheTaskBar) {
  Application app(GetModuleHandleW(nullptr));
  TFormMain::Parts parts;
  parts.owner = app.Window();
  parts.ends_program = true;
  parts.messages = std::make_unique<FakeMessages>();
  TFormMain form(std::move(parts));
  // Run() shows the window and returns when it is closed, here by the task
  // bar button's Close, which the application hands to the window.
  bool seen = false;
  const UINT_PTR timer = win32_test::OnceLater([&] {
    seen = IsWindowVisible(form.Window()) && IsWindowVisible(app.Window());
    EXPECT_EQ(GetWindow(form.Window(), GW_OWNER), app.Window());
    EXPECT_EQ(WindowTextUtf8(app.Window()), "Pindrel");
    const RECT r = WindowRect(app.Window());
    EXPECT_TRUE(IsRectEmpty(&r)) << win32_test::Describe(r);
    EXPECT_EQ(GetWindow(app.Window(), GW_OWNER), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(app.Window(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(GetWindowLongPtrW(form.Window(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    // Minimising the window minimises the program.
    SendMessageW(form.Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(app.Window()));
    EXPECT_FALSE(IsWindowVisible(form.Window()));
    SendMessageW(app.Window(), WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(app.Window()));
    EXPECT_TRUE(IsWindowVisible(form.Window()));
    // While a picker or a message box holds the window disabled, the task
    // bar's Close is not passed on.
    EnableWindow(form.Window(), FALSE);
    SendMessageW(app.Window(), WM_CLOSE, 0, 0);
    MSG close;
    EXPECT_FALSE(PeekMessageW(&close, form.Window(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
    EnableWindow(form.Window(), TRUE);
    PostMessageW(app.Window(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(app.Run(form.Window(), SW_SHOWNORMAL), 0);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(seen);
  EXPECT_EQ(form.Window(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (pindrel_testing::UnderWine()) {
    // Without a window manager (the tests' own X server has none), wine
    // waits two seconds for one at every window it hides. This program's
    // windows are left unmanaged instead, before its first window.
    RegSetKeyValueW(HKEY_CURRENT_USER,
                    L"Software\\Wine\\AppDefaults\\ui_win32_test.exe\\X11 Driver",
                    L"Managed", REG_SZ, L"N", sizeof L"N");
  }
  const INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX),
                                         ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // As in the program: COM for the dialogs and the accessible objects.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  return RUN_ALL_TESTS();
}
