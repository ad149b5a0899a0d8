// Code pages through the C library's iconv.

#include <iconv.h>

#include <string>

#include "code_page.h"

namespace favorites {

bool LoadCodePageTable(int number, std::array<char32_t, 128>* high) {
  const std::string name = "CP" + std::to_string(number);
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[16];
    char* in_at = &in;
    size_t in_left = 1;
    char* out_at = reinterpret_cast<char*>(out);
    size_t out_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh state per byte
    const size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
    // Some code pages hold a character back, waiting for a combining mark.
    if (done != static_cast<size_t>(-1)) {
      iconv(cd, nullptr, nullptr, &out_at, &out_left);
    }
    const size_t produced = sizeof out - out_left;
    char32_t c = U'\uFFFD';
    if (done != static_cast<size_t>(-1) && produced == 4) {
      c = char32_t{out[0]} | (char32_t{out[1]} << 8) | (char32_t{out[2]} << 16) |
          (char32_t{out[3]} << 24);
    }
    (*high)[static_cast<size_t>(byte - 0x80)] = c;
  }
  iconv_close(cd);
  return true;
}

}  // namespace favorites
