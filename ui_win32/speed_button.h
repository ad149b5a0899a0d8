// A picture button that takes no focus, showing a 16 x 16 glyph.
#ifndef PINDREL_UI_WIN32_SPEED_BUTTON_H_
#define PINDREL_UI_WIN32_SPEED_BUTTON_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// A button of its own window class that the mouse presses but that never
// takes the focus, so the keyboard passes it by. It shows one of two
// 16 x 16 images, the enabled or the disabled one, taken from a 32 x 16
// bitmap (enabled left, disabled right) whose lower-left pixel's colour is
// drawn transparent. Each glyph pixel is a square of whole screen pixels
// (GlyphScale), so the picture stays crisp at any DPI. A click, by the mouse
// or by BM_CLICK, reaches the parent as WM_COMMAND with BN_CLICKED. Its
// window text, which it does not paint, is its name for screen readers.
class SpeedButton {
 public:
  SpeedButton() = default;
  SpeedButton(const SpeedButton&) = delete;
  SpeedButton& operator=(const SpeedButton&) = delete;

  // Creates the button, visible, as the child `id` of `parent`, named
  // `name`, with the pictures of the bitmap resource `bitmap` of `instance`.
  // Returns false, with no window made, when the window or the bitmap
  // cannot be had.
  bool Create(HWND parent, int id, HINSTANCE instance, int bitmap,
              const std::wstring& name);

  HWND Window() const { return handle_; }

  // How many screen pixels each glyph pixel takes; redraws.
  void SetScale(int scale);

  // How many screen pixels a glyph pixel takes on a button `side` pixels
  // square at `dpi`: the largest whole number that leaves the glyph a
  // margin of at least kGlyphMargin (at 96 dpi, scaled to `dpi`) on every
  // side, at least 1. On the 25-pixel button of 96 dpi that is 1 up to
  // 191 dpi, 2 from 192, 3 from 288.
  static int GlyphScale(int side, UINT dpi);
  static constexpr int kGlyphMargin = 4;

  // The glyph for the given state, `scale` times as wide and high, as rows
  // of 0xAARRGGBB pixels from the top: alpha 0 where the bitmap has its
  // background colour, 0xFF elsewhere.
  std::vector<std::uint32_t> Glyph(bool enabled, int scale) const;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam,
                               LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void Paint(HDC dc);
  void Click();
  // Whether the pointer, in client coordinates, is over the button.
  bool Inside(LPARAM point) const;

  HWND handle_ = nullptr;
  int scale_ = 1;
  bool pressed_ = false;  // the left button went down here and is held
  bool hot_ = false;      // the pointer is over the button
  std::vector<std::uint32_t> enabled_;   // 16 x 16
  std::vector<std::uint32_t> disabled_;  // 16 x 16
};

#endif  // PINDREL_UI_WIN32_SPEED_BUTTON_H_
