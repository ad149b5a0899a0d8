// Reads the target URL of an Internet Shortcut file (INI text whose section
// [InternetShortcut] holds URL=...), with the rules of the Windows profile
// reader.
#ifndef PINDREL_FAVORITES_SHORTCUT_READER_H_
#define PINDREL_FAVORITES_SHORTCUT_READER_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "file_times.h"
#include "small_file.h"

namespace favorites {

// What a shortcut gives when it has no readable URL.
inline constexpr std::string_view kNoURL = "N/A";

// The URL of the shortcut file at `path` (see FindShortcutURL), or "N/A"
// when the file cannot be opened or read (a folder, say) or gives none.
// Reads at most kMaxShortcutRead bytes, and never waits: a FIFO or a device
// is read only as far as it has data at once, and an error after some data
// ends the data there. Never throws for a file problem and leaves nothing
// open. When the file exists but cannot be opened or read, `problem` (if
// given) receives the system's reason; it stays empty otherwise, also for a
// folder and for a file that simply holds no URL. `times` (if given)
// receives the file's times, taken from the open file, and the shortcut's
// own Modified= time; they stay 0 when it cannot be opened.
std::string ReadShortcutURL(const std::string& path,
                            std::string* problem = nullptr,
                            FileTimes* times = nullptr);

// The URL of a shortcut file whose bytes were read as ReadSmallFile reads
// them (nullopt: it could not be read): "N/A" when it gives none. Sets
// `times->saved` (when `times` is given) to its Modified= time.
std::string ShortcutURL(const std::optional<SmallFile>& file, FileTimes* times);

// The same rules over a file's bytes: nullopt where the reader gives "N/A".
// `whole` is false when the bytes are only the start of a longer file.
//  - A UTF-16 file (LE or BE byte-order mark) is decoded to UTF-8, an
//    unpaired surrogate becoming U+FFFD; a UTF-8 byte-order mark is skipped;
//    other bytes stand as they are.
//  - Lines end at any run of CR and LF; a NUL ends the text of its line; each
//    line is trimmed of space, tab, LF, VT, FF, CR and ^Z at both ends.
//  - "[name]" opens a section (the name is what stands between "[" and the
//    last "]", trimmed); "key=value" splits at the first "=", both trimmed; a
//    line without "=" is a key with no value. Names compare without regard
//    to ASCII case. Only the first section of a name counts, and in it only
//    the first key of a name.
//  - The URL is the first key "URL" of the first section "InternetShortcut",
//    with one pair of matching quotes (" or ') around the whole value
//    removed; a key with no value gives nullopt. But where the first section
//    "InternetShortcut.W" has a key "URL" whose value is well-formed UTF-7
//    of a non-empty text, that text (in UTF-8) is the URL: Windows keeps the
//    true URL there and only a lossy copy in the other section.
//  - A value is whole or nothing: one that runs into the end of bytes that
//    are not `whole` gives nullopt.
std::optional<std::string> FindShortcutURL(std::string_view file_bytes,
                                           bool whole = true);

// What one read of a shortcut's bytes gives: the URL as FindShortcutURL
// gives it, and the time of the first key "Modified" of the first section
// "InternetShortcut" in seconds since 1970. That value counts only when it
// starts with 16 hexadecimal digits, the 8 bytes of a little-endian FILETIME
// (whatever follows them is ignored), for a time after 1970; `modified` is
// 0 otherwise.
struct ShortcutFields {
  std::optional<std::string> url;
  long long modified = 0;
};
ShortcutFields FindShortcutFields(std::string_view file_bytes, bool whole = true);

// The FILETIME of a "Modified=" value (see ShortcutFields) in seconds since
// 1970; 0 for any other form.
long long ShortcutModified(std::string_view value);

// Decodes UTF-7 (RFC 2152) to UTF-8: nullopt unless `text` is well-formed
// (7-bit, base64 runs that end on a clean boundary, no unpaired surrogate,
// no NUL).
std::optional<std::string> DecodeUtf7(std::string_view text);

}  // namespace favorites

#endif  // PINDREL_FAVORITES_SHORTCUT_READER_H_
