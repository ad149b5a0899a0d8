// The output seam of the page writer: an open output file that takes whole
// writes, and the system that creates one. Faked in tests to fail at will.
#ifndef PINDREL_PLATFORM_OUTPUT_FILE_H_
#define PINDREL_PLATFORM_OUTPUT_FILE_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace favorites {

// What an output call gave: success, or the Windows error code of the
// failure with the system's own words for it ("" where it gave none). A
// value, as LevelDB's Status is, so that a reason always belongs to the
// call it came from.
struct IoStatus {
  int code = 0;
  std::string reason;

  bool ok() const { return code == 0; }
  static IoStatus Ok() { return {}; }
  static IoStatus Failed(int code, std::string reason) {
    return {code, std::move(reason)};
  }
};

// An open output file. Destroying it without Close() releases it: closed,
// with no error reported, and a file that Create() made beside its target
// removed, the target left as it was.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all of `data`. A failed write leaves a file that Create() made as
  // it was before the call; standard output keeps whatever part it took, as
  // it may be a file that others write or append to.
  virtual IoStatus Write(std::string_view data) = 0;
  // Closes the file; it is released whether that succeeds or not. A file
  // made beside its target is flushed to the disk and then takes the
  // target's place; on any failure it is removed and the target is as it
  // was. Called at most once.
  virtual IoStatus Close() = 0;
  // True for a character device (a terminal, /dev/null), which gets its
  // text line by line rather than in blocks.
  virtual bool IsCharDevice() const = 0;
};

class OutputSystem {
 public:
  virtual ~OutputSystem() = default;
  // Opens the file `name` for writing from its start. The empty name stands
  // for standard output, which closing leaves open. Returns the file, or null
  // with `*status` telling why (code 105 when there is no usable standard
  // output); a failed create leaves an existing file untouched. A file that
  // may not be written is refused as writing it would be.
  virtual std::unique_ptr<OutputFile> Create(const std::string& name,
                                             IoStatus* status) = 0;
};

// The machine's own files. The object keeps no state between calls. Any path length that the system accepts is used
// whole. A file on disk, new or not, is written to a new file beside it
// (".NAME.XXXXXX.tmp", created exclusively) that Close() puts in its place,
// so that a failure or a crash never leaves a part of a file: POSIX systems
// rename it after fsync (the old file's mode, and its owner where the
// system lets us, kept), Windows replaces the old file with ReplaceFileW
// (which keeps its attributes and security) after FlushFileBuffers. A
// symbolic link stays, and the file it leads to is replaced. Where the
// folder takes no new file but the file may be written, and for devices and
// FIFOs, the file is written where it is. On POSIX systems creating never
// blocks (a FIFO without a reader is an error) and new files get mode 0666
// less the umask. On Windows a file may be read but not written by others
// while it is written, the codes are GetLastError's, and standard output
// that is a console gets the bytes as the UTF-8 text they spell.
OutputSystem& SystemOutput();

}  // namespace favorites

#endif  // PINDREL_PLATFORM_OUTPUT_FILE_H_
