/*
 * Makes UTF-8 of bytes in mixed encodings: well-formed sequences are copied, and each remaining
 * byte is looked up in a table of 128 characters. Load fills that table through LoadCodePageTable,
 * while Default builds the one for 1252 on first use and returns the same object afterwards.
 * Conversion only reads the table.
 */
#include "code_page.h"

#include <stdexcept>

#include "unicode.h"

namespace favorites {

const AnsiCodePage& AnsiCodePage::Default() {
  static const AnsiCodePage code_page = [] {
    std::optional<AnsiCodePage> loaded = Load(1252);
    if (!loaded) throw std::runtime_error("code page 1252 is not available");
    for (const int unassigned : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
      loaded->high_[static_cast<size_t>(unassigned - 0x80)] =
          static_cast<char32_t>(unassigned);
    }
    return *loaded;
  }();
  return code_page;
}

std::optional<AnsiCodePage> AnsiCodePage::Load(int number) {
  if (number != 874 && (number < 1250 || number > 1258)) return std::nullopt;
  AnsiCodePage code_page;
  code_page.number_ = number;
  if (!LoadCodePageTable(number, &code_page.high_)) return std::nullopt;
  return code_page;
}

std::string AnsiCodePage::ToUtf8(std::string_view text) const {
  std::string out;
  AppendUtf8(text, &out);
  return out;
}

void AnsiCodePage::AppendUtf8(std::string_view text, std::string* out) const {
  size_t i = 0;
  // The common case, all well-formed, costs one pass and one copy.
  while (i < text.size()) {
    const size_t len = Utf8SequenceLength(text, i);
    if (len == 0) break;
    i += len;
  }
  out->append(text.substr(0, i));
  while (i < text.size()) {
    const size_t len = Utf8SequenceLength(text, i);
    if (len > 0) {
      out->append(text.substr(i, len));
      i += len;
    } else {
      // The index cannot be negative: a byte below 0x80 is a sequence of length 1, so it never
      // gets here.
      favorites::AppendCodePoint(high_[static_cast<unsigned char>(text[i]) - 0x80], out);
      ++i;
    }
  }
}

}  // namespace favorites
