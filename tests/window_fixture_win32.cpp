/*
 * Puts the real window up over fakes and drives it from the test's own thread. Make hands the
 * fakes to the form and keeps plain pointers to them, which hold only until form_ is reset.
 * SetText, Click and Choose return once the window has handled their message; the key methods only
 * queue input, so they pump. What the window posts meanwhile waits for the next Pump.
 */
#include "window_fixture_win32.h"

#include "ui_text.h"
#include "win32_text.h"
#include "window_testing_win32.h"

namespace win32_test {

bool CursorIsBusy() { return GetCursor() == LoadCursorW(nullptr, IDC_WAIT); }

RECT WindowRect(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return r;
}

RECT ClientRect(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return r;
}

RECT PlaceOf(HWND control) {
  RECT r = WindowRect(control);
  // The RECT goes in as two points: with the parent's client origin at 100,50 on the screen,
  // 110,70 180,95 becomes 10,20 80,45.
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT Rect(int left, int top, int width, int height) {
  return RECT{left, top, left + width, top + height};
}

::testing::AssertionResult SameRect(const RECT& want, const RECT& got) {
  if (EqualRect(&want, &got)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Describe(got) << ", not " << Describe(want);
}

void WindowFixture::TearDown() {
  form_.reset();
  // The member Pump needs form_, which is gone by now; this one takes what is left in the thread's
  // queue before the next test.
  win32_test::Pump(nullptr);
}

void WindowFixture::Make() {
  form_.reset();
  auto save = std::make_unique<form::FakeSaveDialog>();
  auto exporting = std::make_unique<form::FakeSaveDialog>();
  auto tree_page = std::make_unique<form::FakeSaveDialog>();
  auto browse = std::make_unique<form::FakeFolderBrowser>();
  auto messages = std::make_unique<FakeMessages>();
  auto disk = std::make_unique<pindrel_testing::HookedDisk>();
  // Taken before the moves below, which leave these unique_ptrs null.
  save_ = save.get();
  export_ = exporting.get();
  tree_page_ = tree_page.get();
  browse_ = browse.get();
  messages_ = messages.get();
  disk_ = disk.get();
  TFormMain::Parts parts;
  parts.save_dialog = std::move(save);
  parts.export_dialog = std::move(exporting);
  parts.tree_page_dialog = std::move(tree_page);
  parts.folder_browser = std::move(browse);
  parts.messages = std::move(messages);
  parts.disk = std::move(disk);
  // Make does not clear opened_, so pages from an earlier window of the same test stay in it.
  parts.open_page = [this](const std::string& path) { opened_.push_back(path); };
  form_ = std::make_unique<TFormMain>(std::move(parts));
  ShowWindow(form_->Window(), SW_SHOWNORMAL);
  SetForegroundWindow(form_->Window());
  Pump();
}

void WindowFixture::Pump() { win32_test::Pump(form_->Window()); }

void WindowFixture::Press(WORD key, bool shift) {
  win32_test::Press(key, shift);
  Pump();
}

void WindowFixture::PressHolding(WORD modifier, WORD key) {
  win32_test::PressHolding(modifier, key);
  Pump();
}

std::string WindowFixture::MemoText() const { return WindowTextUtf8(form_->Memo); }

Lines WindowFixture::MemoLines() const {
  const std::string text = MemoText();
  Lines lines;
  size_t start = 0;
  // Empty lines count: "a\r\n\r\n" gives "a" and "". Text after the last CR LF is left out and
  // fails the check below; an empty text gives no lines and passes.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "the text does not end in CR LF: " << text;
  return lines;
}

void WindowFixture::SetText(HWND edit, const std::string& text) {
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(favorites::Widen(text).c_str()));
}

void WindowFixture::Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

void WindowFixture::Choose(int command) {
  SendMessageW(form_->Window(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

std::string WindowFixture::MakeTree() {
  // kTreeLines repeats these names and addresses, so a change here needs one there.
  pindrel_testing::WriteFile(dir_ / "fav/Links/Mail.url",
                             pindrel_testing::ShortcutText("https://mail.example/"));
  pindrel_testing::WriteFile(dir_ / "fav/Start.url",
                             pindrel_testing::ShortcutText("https://start.example/?a=1&b=2"));
  return dir_ / "fav";
}

}  // namespace win32_test
