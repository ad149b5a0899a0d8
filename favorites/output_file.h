// The output seam of the page writer: an open output file that takes whole
// writes, and the system that creates one. Faked in tests to fail at will.
#ifndef PINDREL_FAVORITES_OUTPUT_FILE_H_
#define PINDREL_FAVORITES_OUTPUT_FILE_H_

#include <memory>
#include <string>
#include <string_view>

namespace favorites {

// An open output file. Destroying it without Close() releases it: closed,
// with no error reported.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all of `data`. Returns 0, or the Windows error code of the
  // failure. A failed write leaves a file that Create() made as it was
  // before the call; standard output keeps whatever part it took, as it may
  // be a file that others write or append to.
  virtual int Write(std::string_view data) = 0;
  // Closes the file. Returns 0 or a Windows error code; the file is released
  // either way. Called at most once.
  virtual int Close() = 0;
  // True for a character device (a terminal, /dev/null), which gets its
  // text line by line rather than in blocks.
  virtual bool IsCharDevice() const = 0;
  // The system's own words for the last failure ("No space left on
  // device"), or "" when there are none.
  virtual std::string FailureReason() const { return ""; }
};

class OutputSystem {
 public:
  virtual ~OutputSystem() = default;
  // Creates the file `name`, or empties it if it exists, for writing. The
  // empty name stands for standard output, which closing leaves open.
  // Returns the file, or null with `*code` set to the Windows error code (105
  // when there is no usable standard output); a failed create leaves an
  // existing file untouched.
  virtual std::unique_ptr<OutputFile> Create(const std::string& name,
                                             int* code) = 0;
  // The system's own words for the last failed Create(), or "".
  virtual std::string FailureReason() const { return ""; }
};

// The machine's own files. Creating never blocks (a FIFO without a reader is
// an error), new files get mode 0666 less the umask, and any path length
// that the system accepts is used whole.
OutputSystem& SystemOutput();

}  // namespace favorites

#endif  // PINDREL_FAVORITES_OUTPUT_FILE_H_
