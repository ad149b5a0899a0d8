// A text file for output through a fixed buffer: the record behind the page
// being written (128 bytes, CR LF), and behind the listing and the bookmarks
// file of the command line (larger blocks, LF).
#ifndef PINDREL_PLATFORM_TEXT_FILE_H_
#define PINDREL_PLATFORM_TEXT_FILE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "output_file.h"

namespace favorites {

// Not thread-safe. Owns the OutputFile it opens: the destructor releases a
// file that was not closed.
class TextFile {
 public:
  static constexpr size_t kBufferSize = 128;

  struct Format {
    size_t buffer_size = kBufferSize;
    std::string_view line_end = "\r\n";
  };

  explicit TextFile(OutputSystem& system) : TextFile(system, Format{}) {}
  TextFile(OutputSystem& system, Format format);
  ~TextFile() { Release(); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens the file `name` for writing anew (see OutputSystem::Create), ""
  // being standard output, with an empty buffer. Throws EInOutError if it
  // cannot; nothing is open then, and an existing file keeps its content.
  void Rewrite(const std::string& name);

  // Appends `text` and the line end to the buffer. Every time the buffer
  // fills, it is written as one block; a character device also gets what the
  // buffer holds after the line end. Throws EInOutError if a write fails;
  // what Rewrite() opened then holds the whole blocks written before
  // (standard output may keep part of the failed one), and it stays open
  // until Release(), which leaves a file on disk as it was before Rewrite().
  void WriteLine(std::string_view text);

  // Writes what the buffer holds, if anything, so that a reader sees every
  // line so far. Throws EInOutError as WriteLine does.
  void Flush();

  // Writes what the buffer holds and closes the file, which only then takes
  // the place of the old one. Throws EInOutError if either fails; the file
  // is released in any case.
  void Close();

  // Closes the file without writing the buffer and without reporting an
  // error. Does nothing when no file is open.
  void Release() noexcept;

  bool IsOpen() const { return file_ != nullptr; }

 private:
  void WriteBuffer();  // throws
  [[noreturn]] void Fail(IoStatus status, const char* operation);

  OutputSystem& system_;
  Format format_;
  std::string name_;
  std::unique_ptr<OutputFile> file_;
  bool char_device_ = false;
  std::unique_ptr<char[]> buffer_;
  size_t count_ = 0;
};

}  // namespace favorites

#endif  // PINDREL_PLATFORM_TEXT_FILE_H_
