/*
 * Moves text between windows and byte strings through Narrow and Widen; ShownText first makes its
 * bytes UTF-8 by the default code page.
 */
#include "ui_text.h"

#include "code_page.h"
#include "win32_text.h"

std::string WindowTextUtf8(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // The extra place is for the terminating null, which the later resize drops.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return favorites::Narrow(text);
}

void SetWindowTextUtf8(HWND window, std::string_view utf8) {
  SetWindowTextW(window, favorites::Widen(utf8).c_str());
}

std::wstring Text(std::string_view utf8) { return favorites::Widen(utf8); }

std::wstring ShownText(std::string_view bytes) {
  return favorites::Widen(favorites::AnsiCodePage::Default().ToUtf8(bytes));
}
