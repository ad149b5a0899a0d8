// ASCII letters folded and compared, for names and parts of URLs whose case
// does not count: file extensions, INI keys, URL schemes and hosts. Bytes
// other than A-Z and a-z are left as they are.
#ifndef PINDREL_BASE_ASCII_H_
#define PINDREL_BASE_ASCII_H_

#include <string>
#include <string_view>

namespace favorites {

inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string AsciiLowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

inline bool EndsWithIgnoringAsciiCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(s.substr(s.size() - suffix.size()), suffix);
}

}  // namespace favorites

#endif  // PINDREL_BASE_ASCII_H_
