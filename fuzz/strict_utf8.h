// Well-formed UTF-8 as the C library's iconv judges it, for the harnesses:
// an independent check of what the core's own decoder says.
#ifndef PINDREL_FUZZ_STRICT_UTF8_H_
#define PINDREL_FUZZ_STRICT_UTF8_H_

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

inline bool StrictUtf8(std::string_view text) {
  static iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string in(text);
  char* in_at = in.data();
  size_t in_left = in.size();
  while (in_left > 0) {
    char out[4096];
    char* out_at = out;
    size_t out_left = sizeof out;
    if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1) &&
        errno != E2BIG) {
      return false;
    }
  }
  return true;
}

#endif  // PINDREL_FUZZ_STRICT_UTF8_H_
