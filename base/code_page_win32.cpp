// Code pages through the system's own converter, MultiByteToWideChar.

#include <windows.h>

#include "code_page.h"

namespace favorites {

bool LoadCodePageTable(int number, std::array<char32_t, 128>* high) {
  const UINT code_page = static_cast<UINT>(number);
  if (!IsValidCodePage(code_page)) return false;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char in = static_cast<char>(byte);
    wchar_t out[4];
    // Strict: a byte the code page does not map fails rather than becoming
    // some best-fit character.
    const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &in, 1,
                                      out, 4);
    // Windows fills the holes of some code pages with private-use
    // characters: they stand for no character either.
    const bool mapped = n == 1 && (out[0] < 0xE000 || out[0] > 0xF8FF);
    (*high)[static_cast<size_t>(byte - 0x80)] =
        mapped ? static_cast<char32_t>(out[0]) : U'\uFFFD';
  }
  return true;
}

}  // namespace favorites
