// Text from Windows machines that is not UTF-8: the bytes of an ANSI code
// page, as programs without Unicode wrote names and URLs.
#ifndef PINDREL_BASE_CODE_PAGE_H_
#define PINDREL_BASE_CODE_PAGE_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace favorites {

// A Windows single-byte code page: 874 or 1250 to 1258.
class AnsiCodePage {
 public:
  // windows-1252, the default, with its five unassigned bytes 0x81, 0x8D,
  // 0x8F, 0x90 and 0x9D taken as the C1 controls of the same value, as
  // browsers read them.
  static const AnsiCodePage& Default();

  // Code page `number` from the system's own converter; nullopt for a
  // number that is not one of the Windows single-byte code pages or that
  // the system cannot convert.
  static std::optional<AnsiCodePage> Load(int number);

  int number() const { return number_; }

  // `text` with every byte that is not part of a well-formed UTF-8 sequence
  // replaced by its character in this code page (U+FFFD where the code page
  // has none). Well-formed UTF-8 comes back unchanged.
  std::string ToUtf8(std::string_view text) const;
  // The same, appended to `*out`.
  void AppendUtf8(std::string_view text, std::string* out) const;

 private:
  AnsiCodePage() = default;

  int number_ = 0;
  std::array<char32_t, 128> high_{};  // the characters of bytes 0x80 to 0xFF
};

// The platform's converter: fills `high` with the characters of bytes 0x80
// to 0xFF in code page `number`, U+FFFD for a byte it does not map. False
// when the system has no such code page.
bool LoadCodePageTable(int number, std::array<char32_t, 128>* high);

}  // namespace favorites

#endif  // PINDREL_BASE_CODE_PAGE_H_
