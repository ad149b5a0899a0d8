/*
 * Plays the keyboard, runs the message loop, measures what controls draw and answers message boxes
 * while the test is blocked in them. The last works through thread timers: a modal box runs its
 * own message loop, which still calls OnTimer, and that looks the work up in the map Timers() by
 * timer id. OnceLater and Every20Ms both register there through Start, and ShowAndRead builds on
 * Every20Ms. The map has no lock, so all of this belongs on the one thread that owns the windows.
 */
#include "window_testing_win32.h"

#include <cstdint>
#include <map>
#include <vector>

#include "application.h"
#include "ui_text.h"

namespace win32_test {
namespace {

std::map<UINT_PTR, std::function<bool()>>& Timers() {
  static std::map<UINT_PTR, std::function<bool()>> timers;
  return timers;
}

// Work that returns true ends its timer; false keeps it for the next tick.
void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = Timers().find(id);
  if (it == Timers().end()) return;
  // The work may open a modal loop in which this timer fires again: it runs
  // once at a time.
  std::function<bool()> work = std::move(it->second);
  // A nested firing finds this instead: it does nothing and, by returning false, leaves the timer
  // on.
  it->second = [] { return false; };
  const bool done = work();
  // Looked up afresh, since the work may have added or erased entries. If its own is gone, as when
  // its Every20Ms was destroyed meanwhile, the work must not be put back.
  it = Timers().find(id);
  if (it == Timers().end()) return;
  if (done) {
    KillTimer(nullptr, id);
    Timers().erase(it);
  } else {
    it->second = std::move(work);
  }
}

UINT_PTR Start(UINT ms, std::function<bool()> work) {
  // Without a window the id passed in is ignored and a new one comes back. The callback runs only
  // from a message loop, so the entry below is in place before the first tick.
  const UINT_PTR id = SetTimer(nullptr, 0, ms, OnTimer);
  Timers()[id] = std::move(work);
  return id;
}

}  // namespace

void Pump(HWND form) {
  MSG msg;
  // Ends after five empty looks in a row, at least some 25 ms of quiet, so that messages arriving
  // a little late are still handled. Any message starts the count again, a timer's too.
  for (int idle = 0; idle < 5;) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      Application::ProcessMessage(form, msg);
      idle = 0;
    } else {
      ++idle;
      Sleep(5);
    }
  }
}

void Press(WORD key, bool shift) {
  std::vector<INPUT> inputs;
  auto add = [&](WORD vk, bool up) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(in);
  };
  if (shift) add(VK_SHIFT, false);
  add(key, false);
  add(key, true);
  if (shift) add(VK_SHIFT, true);
  // The keys go to whichever window has the keyboard focus, so the tested one must be in front.
  // They are only queued here; the caller has to pump. One call keeps other input from getting in
  // between.
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void PressHolding(WORD modifier, WORD key) {
  std::vector<INPUT> inputs;
  // The modifier goes down first and comes up last: VK_MENU with 'F' gives Alt down, F down, F up,
  // Alt up.
  for (const auto& [vk, up] : {std::pair{modifier, false}, std::pair{key, false},
                               std::pair{key, true}, std::pair{modifier, true}}) {
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(in);
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right) + "," + std::to_string(r.bottom);
}

SIZE TextSize(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(
      GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  // A fresh DC has the system font, so the control's own is selected for measuring.
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(
      dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
  RECT r = {0, 0, 0, 0};
  // Only measures, draws nothing. DT_NOPREFIX counts an ampersand as a character instead of taking
  // it for a mnemonic mark.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return SIZE{r.right, r.bottom};
}

int VisibleLines(HWND edit) {
  HDC dc = GetDC(edit);
  HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(edit, dc);
  RECT format;
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  // Whole lines only: a formatting height of 100 with a 16 pixel font gives 6.
  return (format.bottom - format.top) / metrics.tmHeight;
}

::testing::AssertionResult Centred(const RECT& inner, const RECT& outer) {
  // Opposite gaps may differ by one pixel, as an odd remainder cannot be halved: 16 wide in 25
  // leaves 4 and 5.
  const LONG left = inner.left - outer.left, right = outer.right - inner.right;
  const LONG top = inner.top - outer.top, bottom = outer.bottom - inner.bottom;
  if (std::abs(left - right) <= 1 && std::abs(top - bottom) <= 1) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "gaps left " << left << ", right " << right
                                       << ", top " << top << ", bottom " << bottom;
}

::testing::AssertionResult ShowsGlyph(const SpeedButton& button, bool enabled, int scale) {
  // Has the button paint itself into a bitmap in memory, so whatever covers it on the screen does
  // not matter, then compares pixels and stops at the first that is wrong.
  RECT client;
  GetClientRect(button.Window(), &client);
  const int width = client.right, height = client.bottom;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // Negative for rows from the top down, which the indexing y * width + x in `at` relies on.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(button.Window(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc),
               PRF_CLIENT | PRF_ERASEBKGND);
  // GDI may batch its drawing; the bits are complete only after this.
  GdiFlush();
  const auto* picture = static_cast<const std::uint32_t*>(bits);
  auto at = [&](int x, int y) {
    return picture[static_cast<size_t>(y * width + x)] & 0xFFFFFFu;
  };
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  const std::vector<std::uint32_t> glyph = button.Glyph(enabled, scale);
  const int side = 16 * scale;
  // The glyph is expected in the middle, rounded towards the top left: at scale 1 in a width of 25
  // it starts at 4.
  const int left = (width - side) / 2, top = (height - side) / 2;
  for (int y = 0; y < side && result; ++y) {
    for (int x = 0; x < side && result; ++x) {
      const std::uint32_t want = glyph[static_cast<size_t>(y * side + x)];
      // Glyph pixels whose top byte is zero are transparent, and what shows there is not compared.
      if ((want >> 24) != 0 && at(left + x, top + y) != (want & 0xFFFFFFu)) {
        result = ::testing::AssertionFailure()
                 << "glyph pixel " << x << "," << y << " is " << std::hex
                 << at(left + x, top + y) << ", not " << (want & 0xFFFFFFu);
      }
    }
  }
  // Goes over the whole client area, including the transparent pixels skipped above.
  for (int y = 0; y < height && result; ++y) {
    for (int x = 0; x < width && result; ++x) {
      if (at(x, y) == 0x800080u || at(x, y) == 0x808000u) {
        result = ::testing::AssertionFailure()
                 << "the background colour shows at " << x << "," << y;
      }
    }
  }
  // The bitmap has to leave the DC before it can be deleted, and `bits` goes with it, so the
  // result is complete by now.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return result;
}

// Runs only once a message loop turns on this thread, perhaps long after 50 ms, so whatever `work`
// refers to must live until then.
UINT_PTR OnceLater(std::function<void()> work) {
  return Start(50, [work = std::move(work)] {
    work();
    return true;
  });
}

Every20Ms::Every20Ms(std::function<bool()> look) : timer_(Start(20, std::move(look))) {}

// When the work has returned true, OnTimer has already done both.
Every20Ms::~Every20Ms() {
  KillTimer(nullptr, timer_);
  Timers().erase(timer_);
}

std::vector<HWND> ThreadDialogs() {
  std::vector<HWND> found;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) -> BOOL {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (IsWindowVisible(window) && std::wstring_view(name) == L"#32770") {
          reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

namespace {

// Looks at direct children only and goes by class, so a visible check box would count as well.
int CountButtons(HWND dialog) {
  int buttons = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    if (std::wstring_view(name) == L"Button" && IsWindowVisible(child)) ++buttons;
  }
  return buttons;
}

}  // namespace

BoxSeen ShowAndRead(const std::function<void()>& show, int answer) {
  BoxSeen seen;
  bool read = false;
  // Has to be running before show(), which does not return until the box is closed. It is declared
  // after the variables it refers to and so goes before them.
  Every20Ms watch([&] {
    const std::vector<HWND> boxes = ThreadDialogs();
    if (boxes.empty()) return false;
    HWND box = boxes.front();
    seen.caption = WindowTextUtf8(box);
    seen.text = WindowTextUtf8(GetDlgItem(box, 0xFFFF));
    // The icon's control: 0x14 on Windows, 0x440 in wine.
    for (const int id : {0x14, 0x440}) {
      // The first id that yields an icon wins; an id the box does not have yields null.
      if (!seen.icon) {
        seen.icon = reinterpret_cast<HICON>(SendDlgItemMessageW(box, id, STM_GETICON, 0, 0));
      }
    }
    seen.buttons = CountButtons(box);
    GetWindowRect(box, &seen.frame);
    seen.work_area = WorkArea(box);
    read = true;
    if (answer != 0) {
      // Posted, not sent, so that this callback returns before the box acts on it. A nonzero
      // answer is the id of the button to press, such as IDYES.
      PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
      return true;
    }
    // Esc closes a box whose one button is OK.
    PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(box, WM_KEYUP, VK_ESCAPE, 0);
    return true;
  });
  show();
  // Fails when show() returned without a box having been seen; `seen` then holds nothing read.
  EXPECT_TRUE(read);
  return seen;
}

}  // namespace win32_test
