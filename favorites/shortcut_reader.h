// Reads the target URL of an Internet Shortcut file (INI text whose section
// [InternetShortcut] holds URL=...), with the rules of the Windows profile
// reader.
#ifndef PINDREL_FAVORITES_SHORTCUT_READER_H_
#define PINDREL_FAVORITES_SHORTCUT_READER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace favorites {

// What a shortcut gives when it has no readable URL.
inline constexpr std::string_view kNoURL = "N/A";

// The longest value returned, in bytes.
inline constexpr size_t kMaxURLBytes = 1023;

// A shortcut is small: only this much of a file is read, however large it is.
inline constexpr size_t kMaxShortcutRead = size_t{2} << 20;

// The URL of the shortcut file at `path`: the value of the first key "URL"
// in the first section "InternetShortcut", or "N/A" when the file cannot be
// opened or read (a folder, say) or lacks the section or the key. Never
// waits: a FIFO or a device is read only as far as it has data at once.
// Never throws for a file problem and leaves nothing open.
std::string ReadShortcutURL(const std::string& path);

// The same rules over a file's bytes: nullopt where the reader gives "N/A".
//  - A UTF-16 file (LE or BE byte-order mark) is decoded to UTF-8, an
//    unpaired surrogate becoming U+FFFD; a UTF-8 byte-order mark is skipped;
//    other bytes stand as they are.
//  - Lines end at any run of CR and LF; a NUL ends the text of its line; each
//    line is trimmed of space, tab, LF, VT, FF, CR and ^Z at both ends.
//  - "[name]" opens a section (the name is what stands between "[" and the
//    last "]", trimmed); "key=value" splits at the first "=", both trimmed.
//    Names compare without regard to ASCII case.
//  - One pair of matching quotes (" or ') around the whole value is removed,
//    then the value is cut to 1023 bytes, never inside a well-formed UTF-8
//    character.
std::optional<std::string> FindShortcutURL(std::string_view file_bytes);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_SHORTCUT_READER_H_
