/*
 * Matches file names against wildcard patterns and puts names in order, in both cases byte by byte
 * with only ASCII letters folded. A "?" therefore takes one byte, not one multibyte character.
 */
#include "dir_search.h"

namespace favorites {
namespace {

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A')
                                : c;
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Without this, a name that has no dot would fail "*.*".
  if (pattern == "*.*") return true;
  // Greedy match with one backtrack point: the last "*" seen.
  size_t n = 0, p = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' ||
                FoldAscii(static_cast<unsigned char>(pattern[p])) ==
                    FoldAscii(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      // Lets the last "*" take one more byte and retries what follows it: with "*.url" and
      // "a.b.url", the first dot matches, "b" fails against "u", and the star grows to "a.b".
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

int CompareNames(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const unsigned char ca = FoldAscii(static_cast<unsigned char>(a[i]));
    const unsigned char cb = FoldAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Names that differ only in case fall back to byte order, "LINKS" before "Links", so 0 means
  // identical.
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace favorites
