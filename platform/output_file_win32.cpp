// The output files on Windows: CreateFileW, GetFileType, WriteFile and
// CloseHandle, with GetLastError's codes as they are.

#include <windows.h>

#include <algorithm>
#include <string>

#include "in_out_error.h"
#include "output_file.h"
#include "unicode.h"
#include "win32_text.h"

namespace favorites {
namespace {

// WriteFile takes at most a DWORD's worth at once; stay well below it.
constexpr size_t kMaxWriteChunk = size_t{1} << 30;

// How many bytes at the end of `data` begin a UTF-8 sequence that the next
// write completes.
size_t UnfinishedTail(std::string_view data) {
  for (size_t back = 1; back <= 3 && back <= data.size(); ++back) {
    const auto c = static_cast<unsigned char>(data[data.size() - back]);
    if (c < 0x80) return 0;
    if (c >= 0xC0) {
      const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      return len > back ? back : 0;
    }
  }
  return 0;
}

// The status of a call that failed with the system's `error`.
IoStatus Failed(DWORD error) {
  return IoStatus::Failed(static_cast<int>(error), SystemMessage(error));
}

class Win32OutputFile : public OutputFile {
 public:
  Win32OutputFile(HANDLE h, bool owned, DWORD type, bool console)
      : h_(h),
        owned_(owned),
        disk_(type == FILE_TYPE_DISK),
        char_device_(type == FILE_TYPE_CHAR),
        console_(console) {}

  ~Win32OutputFile() override {
    if (h_ != INVALID_HANDLE_VALUE && owned_) CloseHandle(h_);
  }

  IoStatus Write(std::string_view data) override {
    if (console_) return WriteToConsole(data);
    size_t done = 0;
    while (done < data.size()) {
      const DWORD chunk =
          static_cast<DWORD>(std::min(data.size() - done, kMaxWriteChunk));
      DWORD n = 0;
      const bool ok = WriteFile(h_, data.data() + done, chunk, &n, nullptr);
      if (ok && n > 0) {
        done += n;
        continue;
      }
      // Nothing taken for a non-empty buffer would loop for ever.
      const DWORD error = ok ? ERROR_WRITE_FAULT : GetLastError();
      // A block is written whole or not at all: take back what a failed
      // write left, but only in a file of our own making. Standard output
      // may be a file that others wrote to or append to.
      if (owned_ && disk_) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(written_);
        if (SetFilePointerEx(h_, at, nullptr, FILE_BEGIN)) SetEndOfFile(h_);
      }
      return Failed(error);
    }
    written_ += done;
    return IoStatus::Ok();
  }

  IoStatus Close() override {
    // Bytes that never became a whole character show as U+FFFD.
    if (console_ && !pending_.empty()) {
      const std::string rest = std::move(pending_);
      pending_.clear();
      pending_close_ = true;
      if (IoStatus status = WriteToConsole(rest); !status.ok()) return status;
    }
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    if (!owned_ || CloseHandle(h)) return IoStatus::Ok();
    return Failed(GetLastError());
  }

  bool IsCharDevice() const override { return char_device_; }

 private:
  // A console shows UTF-16 text: the bytes go there as the characters they
  // spell, so names show as they are. A sequence cut by the block's end
  // waits for the next block.
  IoStatus WriteToConsole(std::string_view data) {
    pending_.append(data);
    const size_t keep = pending_close_ ? 0 : UnfinishedTail(pending_);
    const std::wstring text =
        Widen(std::string_view(pending_).substr(0, pending_.size() - keep));
    pending_.erase(0, pending_.size() - keep);
    for (size_t done = 0; done < text.size();) {
      const DWORD chunk =
          static_cast<DWORD>(std::min<size_t>(text.size() - done, 8192));
      DWORD n = 0;
      const bool ok = WriteConsoleW(h_, text.data() + done, chunk, &n, nullptr);
      if (!ok || n == 0) {
        return Failed(ok ? ERROR_WRITE_FAULT : GetLastError());
      }
      done += n;
    }
    return IoStatus::Ok();
  }

  HANDLE h_;
  bool owned_;
  bool disk_;
  bool char_device_;
  bool console_;
  unsigned long long written_ = 0;
  std::string pending_;  // the start of a character, for a console
  bool pending_close_ = false;  // the last write: nothing more will come
};

class Win32OutputSystem : public OutputSystem {
 public:
  std::unique_ptr<OutputFile> Create(const std::string& name,
                                     IoStatus* status) override {
    if (name.empty()) {
      const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
      if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        *status = IoStatus::Failed(kCodeNoStdHandle, SystemMessage(ERROR_INVALID_HANDLE));
        return nullptr;
      }
      const DWORD type = GetFileType(h);
      if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        *status = IoStatus::Failed(kCodeNoStdHandle, SystemMessage(GetLastError()));
        return nullptr;
      }
      DWORD mode = 0;
      const bool console = type == FILE_TYPE_CHAR && GetConsoleMode(h, &mode);
      return std::make_unique<Win32OutputFile>(h, false, type, console);
    }
    // Others may read the file while it is written, but not write it.
    const HANDLE h = CreateFileW(Win32Path(name).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      *status = Failed(GetLastError());
      return nullptr;
    }
    const DWORD type = GetFileType(h);
    if (type == FILE_TYPE_UNKNOWN) {
      CloseHandle(h);
      *status = IoStatus::Failed(kCodeNoStdHandle, "not a file, device or pipe");
      return nullptr;
    }
    // A file is written as it is; a console opened by name ("CON") is
    // written like any other character device.
    return std::make_unique<Win32OutputFile>(h, true, type, false);
  }
};

}  // namespace

OutputSystem& SystemOutput() {
  static Win32OutputSystem system;
  return system;
}

}  // namespace favorites
