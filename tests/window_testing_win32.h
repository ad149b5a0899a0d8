// Helpers of the window's tests: the message loop, keys, pictures and
// places of controls, and work to do from inside a modal loop.
#ifndef PINDREL_TESTS_WINDOW_TESTING_WIN32_H_
#define PINDREL_TESTS_WINDOW_TESTING_WIN32_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "speed_button.h"

namespace win32_test {

// Runs the program's message loop (Application::ProcessMessage, keys for
// `form` through its dialog manager) until no message has come for a
// moment.
void Pump(HWND form);

// Presses and releases `key` (with Shift held, if asked) as the keyboard
// does: the input goes to the window that has the focus.
void Press(WORD key, bool shift = false);

// Presses and releases `key` while `modifier` (VK_MENU for Alt, VK_CONTROL,
// VK_SHIFT) is held, as the keyboard does.
void PressHolding(WORD modifier, WORD key);

// "left,top right,bottom", for messages.
std::string Describe(const RECT& rect);

// The size of `window`'s text in the window's font, as a label that sizes
// itself to its caption takes it.
SIZE TextSize(HWND window);

// How many whole lines of its font the edit control `edit` shows.
int VisibleLines(HWND edit);

// Whether `inner` stands in the middle of `outer`: the gaps on either side
// differ by no more than one pixel.
::testing::AssertionResult Centred(const RECT& inner, const RECT& outer);

// Whether `button`, drawn as it stands, shows its glyph for `enabled` in the
// middle, each glyph pixel a scale x scale square of its colour, with
// neither bitmap's background colour (purple, olive) anywhere.
::testing::AssertionResult ShowsGlyph(const SpeedButton& button, bool enabled, int scale);

// Runs `work` once, about 50 ms from now, from whatever message loop this
// thread is in then (a modal box's or dialog's too). Returns the timer,
// which KillTimer(nullptr, ...) cancels.
UINT_PTR OnceLater(std::function<void()> work);

// Runs `look` every 20 ms from whatever message loop this thread is in,
// until it returns true or this object goes.
class Every20Ms {
 public:
  explicit Every20Ms(std::function<bool()> look);
  ~Every20Ms();
  Every20Ms(const Every20Ms&) = delete;
  Every20Ms& operator=(const Every20Ms&) = delete;

 private:
  UINT_PTR timer_;
};

// The visible dialog boxes (class "#32770") of this thread, newest first.
std::vector<HWND> ThreadDialogs();

// What a message box showed before the test closed it.
struct BoxSeen {
  std::string caption, text;
  HICON icon = nullptr;
  int buttons = 0;
  RECT frame = {};
  RECT work_area = {};
};

// Runs `show`, which shows a message box of this thread; reads the box from
// inside its modal loop and closes it with Esc, or with the button `answer`
// (IDYES, IDNO) when one is given. A test failure when no box came.
BoxSeen ShowAndRead(const std::function<void()>& show, int answer = 0);

}  // namespace win32_test

#endif  // PINDREL_TESTS_WINDOW_TESTING_WIN32_H_
