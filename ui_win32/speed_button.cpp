/*
 * Builds an owner-drawn push button whose picture comes from one bitmap strip. Create splits the
 * strip into two pixel arrays, registers the window class and makes the window. Proc then ties
 * that window to its object and hands messages to OnMessage. The mouse messages only change
 * `pressed_` and `hot_` and ask for a repaint, and Paint derives the whole look from these flags,
 * the enabled state and `scale_`. Create has to succeed before Glyph is called, since Glyph reads
 * the arrays Create fills.
 */
#include "speed_button.h"

#include <uxtheme.h>
#include <vsstyle.h>
#include <windowsx.h>

#include <algorithm>

namespace {

constexpr int kGlyphSide = 16;
constexpr wchar_t kClassName[] = L"PindrelSpeedButton";

ATOM RegisterOnce(HINSTANCE instance, WNDPROC proc) {
  // The static's initializer runs on the first call only, so later buttons share the one class.
  static const ATOM atom = [&] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClassExW(&wc);
  }();
  return atom;
}

// The 32 x 16 bitmap `id` as rows of 0x00RRGGBB pixels from the top; empty
// when it cannot be loaded.
std::vector<std::uint32_t> LoadStrip(HINSTANCE instance, int id) {
  std::vector<std::uint32_t> pixels;
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(
      instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap == nullptr) return pixels;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 2 * kGlyphSide;
  info.bmiHeader.biHeight = -kGlyphSide;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels.resize(2 * kGlyphSide * kGlyphSide);
  HDC screen = GetDC(nullptr);
  // GetDIBits converts the bitmap to 32 bits whatever its own depth. A count other than 16 rows is
  // treated as a failed load.
  const int rows = GetDIBits(screen, bitmap, 0, kGlyphSide, pixels.data(), &info,
                             DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  if (rows != kGlyphSide) pixels.clear();
  // BI_RGB leaves the top byte without a meaning; clearing it lets Create compare pixels by colour
  // alone.
  for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

}  // namespace

bool SpeedButton::Create(HWND parent, int id, HINSTANCE instance, int bitmap,
                         const std::wstring& name) {
  const std::vector<std::uint32_t> strip = LoadStrip(instance, bitmap);
  if (strip.empty()) return false;
  // The lower-left pixel's colour is the background, drawn transparent.
  const std::uint32_t background = strip[(kGlyphSide - 1) * 2 * kGlyphSide];
  enabled_.clear();
  disabled_.clear();
  for (int y = 0; y < kGlyphSide; ++y) {
    for (int x = 0; x < 2 * kGlyphSide; ++x) {
      // Pixels are taken row by row, so each array ends up with 256 entries in the order Glyph
      // indexes them.
      const std::uint32_t p = strip[static_cast<size_t>(y * 2 * kGlyphSide + x)];
      (x < kGlyphSide ? enabled_ : disabled_)
          .push_back(p == background ? 0 : (p | 0xFF000000u));
    }
  }
  if (!RegisterOnce(instance, &SpeedButton::Proc)) return false;
  // `this` travels as the creation parameter, which Proc picks up in WM_NCCREATE. The window
  // starts with no size and shows nothing until it is given one.
  handle_ = CreateWindowExW(0, kClassName, name.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                            parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            instance, this);
  return handle_ != nullptr;
}

void SpeedButton::SetScale(int scale) {
  // Glyph divides by the scale, so it must not fall below 1.
  scale_ = std::max(1, scale);
  if (handle_ != nullptr) InvalidateRect(handle_, nullptr, TRUE);
}

// For a 50-pixel side at 192 dpi the margin is 8, which leaves 34 pixels and a scale of 2. A
// 20-pixel side at 96 dpi leaves 12, and the 0 from the division is raised to 1.
int SpeedButton::GlyphScale(int side, UINT dpi) {
  const int margin = MulDiv(kGlyphMargin, static_cast<int>(dpi), 96);
  return std::max(1, (side - 2 * margin) / kGlyphSide);
}

std::vector<std::uint32_t> SpeedButton::Glyph(bool enabled, int scale) const {
  const std::vector<std::uint32_t>& glyph = enabled ? enabled_ : disabled_;
  const int side = kGlyphSide * scale;
  std::vector<std::uint32_t> scaled(static_cast<size_t>(side * side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // Integer division repeats each source pixel: at scale 2, x 5 and y 3 read column 2 of row
      // 1, index 18.
      scaled[static_cast<size_t>(y * side + x)] =
          glyph[static_cast<size_t>((y / scale) * kGlyphSide + x / scale)];
    }
  }
  return scaled;
}

LRESULT CALLBACK SpeedButton::Proc(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<SpeedButton*>(create->lpCreateParams);
    // OnMessage uses `handle_` while CreateWindowExW is still running, so it is set here and not
    // only from the return value.
    self->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<SpeedButton*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that come before WM_NCCREATE have no object yet.
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  const LRESULT result = self->OnMessage(message, wparam, lparam);
  // The link is cut only after OnMessage, which still needs `handle_` for this last message. Until
  // then the window holds a bare pointer, so the object must outlive it.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->handle_ = nullptr;
  }
  return result;
}

bool SpeedButton::Inside(LPARAM point) const {
  RECT client;
  GetClientRect(handle_, &client);
  // The coordinates are signed: during capture the pointer can be left of or above the button.
  const POINT p = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  return PtInRect(&client, p) != FALSE;
}

void SpeedButton::Click() {
  HWND parent = GetParent(handle_);
  const int id = GetDlgCtrlID(handle_);
  // SendMessageW returns only after the parent has handled the click.
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(handle_));
}

LRESULT SpeedButton::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle_, &ps);
      Paint(dc);
      EndPaint(handle_, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wparam));
      return 0;
    case WM_ERASEBKGND:
      return 1;  // Paint covers every pixel
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Unlike a push button, this one leaves the focus where it is.
      pressed_ = true;
      hot_ = true;
      // Capture brings the moves and the release here even when the pointer has left the button.
      SetCapture(handle_);
      InvalidateRect(handle_, nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE: {
      const bool inside = Inside(lparam);
      // Repainting only on a change avoids redrawing at each move. Dragging out with the button
      // held raises the face, and dragging back presses it again.
      if (inside != hot_) {
        hot_ = inside;
        InvalidateRect(handle_, nullptr, FALSE);
      }
      if (inside) {
        // A leave request is used up once WM_MOUSELEAVE is sent, so moves inside renew it.
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, handle_, 0};
        TrackMouseEvent(&track);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      hot_ = false;
      InvalidateRect(handle_, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP:
      if (pressed_) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case then
        // finds nothing to cancel.
        pressed_ = false;
        ReleaseCapture();
        InvalidateRect(handle_, nullptr, FALSE);
        if (Inside(lparam)) Click();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the capture, so the press ends without a click.
      if (pressed_) {
        pressed_ = false;
        InvalidateRect(handle_, nullptr, FALSE);
      }
      return 0;
    case BM_CLICK:
      Click();
      return 0;
    case WM_ENABLE:
    case WM_THEMECHANGED:
      InvalidateRect(handle_, nullptr, FALSE);
      return 0;
    default:
      return DefWindowProcW(handle_, message, wparam, lparam);
  }
}

void SpeedButton::Paint(HDC dc) {
  RECT rect;
  GetClientRect(handle_, &rect);
  const bool enabled = IsWindowEnabled(handle_) != FALSE;
  const bool down = pressed_ && hot_;
  // The face of a push button in the system's current look.
  bool themed = false;
  if (IsAppThemed()) {
    if (HTHEME theme = OpenThemeData(handle_, L"BUTTON")) {
      const int state = !enabled ? PBS_DISABLED
                        : down   ? PBS_PRESSED
                        : hot_   ? PBS_HOT
                                 : PBS_NORMAL;
      // A themed button can have see-through corners, and WM_ERASEBKGND erases nothing, so the
      // face colour goes down first.
      FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
      themed = SUCCEEDED(DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &rect, nullptr));
      CloseThemeData(theme);
    }
  }
  // Also reached when the theme cannot be opened or drawn.
  if (!themed) {
    DrawFrameControl(dc, &rect, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0u));
  }

  // The glyph in the middle, pressed in by one pixel while held down, drawn
  // pixel for pixel over the face.
  const int side = kGlyphSide * scale_;
  // On a 25-pixel button at scale 1 this gives 4, or 5 while held down.
  int left = (rect.right - side) / 2;
  int top = (rect.bottom - side) / 2;
  if (down) {
    ++left;
    ++top;
  }
  const std::vector<std::uint32_t> glyph = Glyph(enabled, scale_);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = side;
  // The negative height puts the top row first, as Glyph does, and 32-bit rows have no padding, so
  // one index serves both.
  info.bmiHeader.biHeight = -side;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return;
  // AlphaBlend takes premultiplied colours: a pixel is wholly opaque or
  // wholly transparent, so that is the colour or nothing.
  auto* out = static_cast<std::uint32_t*>(bits);
  for (size_t i = 0; i < glyph.size(); ++i) out[i] = (glyph[i] >> 24) != 0 ? glyph[i] : 0;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(dc, left, top, side, side, memory, 0, 0, side, side, blend);
  // A bitmap cannot be deleted while it is selected into a device context.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}
