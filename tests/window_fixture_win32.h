// The fixture of the Windows window's tests: the real window in this
// process, made with stand-ins for its pickers, its message boxes and the
// browser, over the machine's disk (hooked), shown and in front, driven by
// messages as a user's actions arrive: WM_SETTEXT into the boxes, BM_CLICK
// on the buttons, keys through the message loop's dialog manager.
#ifndef PINDREL_TESTS_WINDOW_FIXTURE_WIN32_H_
#define PINDREL_TESTS_WINDOW_FIXTURE_WIN32_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FormMainUnit.h"
#include "fake_pickers.h"
#include "testing.h"

namespace win32_test {

using Lines = std::vector<std::string>;

// Whether the pointer shows the hourglass of a running action.
bool CursorIsBusy();

// The boxes the window asked for.
class FakeMessages : public form::MessageDisplay {
 public:
  struct Box {
    std::string kind;  // "information", "error" or "question"
    std::string text;
    bool busy_cursor;  // the busy cursor was up when it showed
  };
  void ShowInformation(std::string_view text) override {
    boxes.push_back({"information", std::string(text), CursorIsBusy()});
  }
  void ShowError(std::string_view text) override {
    boxes.push_back({"error", std::string(text), CursorIsBusy()});
  }
  bool AskInformation(std::string_view text) override {
    boxes.push_back({"question", std::string(text), CursorIsBusy()});
    return answer;
  }
  std::vector<Box> boxes;
  bool answer = false;  // what AskInformation gives
};

RECT WindowRect(HWND window);
RECT ClientRect(HWND window);
// `control`'s place in its parent's client area.
RECT PlaceOf(HWND control);
RECT Rect(int left, int top, int width, int height);
::testing::AssertionResult SameRect(const RECT& want, const RECT& got);

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override { Make(); }
  void TearDown() override;

  // A new window in place of the one there is.
  void Make();
  // Runs the message loop until nothing more comes.
  void Pump();
  // A key pressed and released, with Shift held if asked; then Pump().
  void Press(WORD key, bool shift = false);
  // `key` pressed and released while `modifier` (VK_MENU, VK_CONTROL, ...)
  // is held; then Pump().
  void PressHolding(WORD modifier, WORD key);

  std::string MemoText() const;
  // The listing's lines; each must end in CR LF.
  Lines MemoLines() const;
  void SetText(HWND edit, const std::string& text);
  void Click(HWND button);
  // A menu command, as a click on the item sends it.
  void Choose(int command);

  // A small favorites tree: one folder with a shortcut, one shortcut at
  // top; kTreeLines is its listing.
  std::string MakeTree();
  const Lines kTreeLines = {"   *Links", "     Mail", "     =  https://mail.example/",
                            " Start", " =  https://start.example/?a=1&b=2"};

  pindrel_testing::TempDir dir_;
  form::FakeSaveDialog* save_ = nullptr;
  form::FakeSaveDialog* export_ = nullptr;
  form::FakeSaveDialog* tree_page_ = nullptr;
  form::FakeFolderBrowser* browse_ = nullptr;
  FakeMessages* messages_ = nullptr;
  pindrel_testing::HookedDisk* disk_ = nullptr;
  Lines opened_;  // the pages "Open page" asked the browser for
  std::unique_ptr<TFormMain> form_;
};

}  // namespace win32_test

#endif  // PINDREL_TESTS_WINDOW_FIXTURE_WIN32_H_
