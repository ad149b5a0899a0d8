// The output files on Windows: CreateFileW, GetFileType, WriteFile and
// CloseHandle, with GetLastError's codes as they are. A disk file is written
// to a new file beside it, flushed, and put in its place with ReplaceFileW
// (MoveFileExW for a new name), so that a failure leaves the old file as it
// was.

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "in_out_error.h"
#include "output_file.h"
#include "unicode.h"
#include "win32_text.h"

namespace favorites {
namespace {

// WriteFile takes at most a DWORD's worth at once; stay well below it.
constexpr size_t kMaxWriteChunk = size_t{1} << 30;
// The longest file name kept whole in a temporary name, which adds 12
// characters to it; NTFS allows 255.
constexpr size_t kMaxTempBase = 200;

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

// The folder part of `path`, with its separator ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t end = path.find_last_of("\\/:");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// Six characters for a temporary name, different on each call.
std::string TempSuffix() {
  static std::atomic<unsigned long long> counter{0};
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  unsigned long long x = ++counter * 0x9E3779B97F4A7C15ULL ^
                         static_cast<unsigned long long>(GetCurrentProcessId()) << 32 ^
                         static_cast<unsigned long long>(now.QuadPart);
  // splitmix64's finish, so that near inputs give unlike names.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (int i = 0; i < 6; ++i, x /= 36) s.push_back(kChars[x % 36]);
  return s;
}

// Where a new file goes: its handle, its name, and the name it takes.
struct NewFile {
  HANDLE h = INVALID_HANDLE_VALUE;
  std::wstring temp;
  std::wstring target;
  bool replace = false;  // the target exists: ReplaceFileW, not a move
};

class Win32OutputFile : public OutputFile {
 public:
  Win32OutputFile(HANDLE h, bool owned, DWORD type, bool console)
      : h_(h),
        owned_(owned),
        disk_(type == FILE_TYPE_DISK),
        char_device_(type == FILE_TYPE_CHAR),
        console_(console) {}
  // The new file `file.temp`, which Close() puts in place of `file.target`
  // and the destructor removes when Close() did not.
  explicit Win32OutputFile(NewFile file)
      : Win32OutputFile(file.h, true, FILE_TYPE_DISK, false) {
    temp_ = std::move(file.temp);
    target_ = std::move(file.target);
    replace_ = file.replace;
  }

  ~Win32OutputFile() override {
    if (h_ != INVALID_HANDLE_VALUE && owned_) CloseHandle(h_);
    if (!temp_.empty()) DeleteFileW(temp_.c_str());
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
    if (!owned_) return IoStatus::Ok();
    // The data must be on the disk before the name points at it.
    if (!temp_.empty() && !FlushFileBuffers(h)) {
      const DWORD error = GetLastError();
      CloseHandle(h);
      return Failed(error);
    }
    if (!CloseHandle(h)) return Failed(GetLastError());
    if (temp_.empty()) return IoStatus::Ok();
    return PutInPlace();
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

  // Replaces the target by the new file, which keeps the old one's
  // attributes and security then, or moves it to a new name.
  IoStatus PutInPlace() {
    if (replace_) {
      // A backup name of our own: a replace that fails partway leaves the
      // old file under one of two names that we know, and puts nothing of
      // its own beside them.
      const std::wstring backup = temp_.substr(0, temp_.size() - 4) + L".old";
      if (ReplaceFileW(target_.c_str(), temp_.c_str(), backup.c_str(),
                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        temp_.clear();
        DeleteFileW(backup.c_str());
        return IoStatus::Ok();
      }
      const DWORD error = GetLastError();
      const bool kept = GetFileAttributesW(target_.c_str()) != INVALID_FILE_ATTRIBUTES;
      const bool backed_up = GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES;
      if (kept || backed_up) {
        if (kept) {
          DeleteFileW(backup.c_str());
        } else {
          MoveFileExW(backup.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH);
        }
        return Failed(error);
      }
      // The target went away meanwhile: a new name again.
    }
    if (MoveFileExW(temp_.c_str(), target_.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      temp_.clear();
      return IoStatus::Ok();
    }
    return Failed(GetLastError());
  }

  HANDLE h_;
  bool owned_;
  bool disk_;
  bool char_device_;
  bool console_;
  unsigned long long written_ = 0;
  std::string pending_;  // the start of a character, for a console
  bool pending_close_ = false;  // the last write: nothing more will come
  std::wstring temp_;    // the new file while it is ours to remove
  std::wstring target_;  // the name it takes
  bool replace_ = false;
};

// Creates ".NAME.XXXXXX.tmp" beside `target`, a name that no other file has
// (".NAME.XXXXXX.old" is the old file's while it is replaced).
// Others may read it while it is written, but not write it.
HANDLE CreateTemp(const std::string& target, std::wstring* temp) {
  const std::string folder = FolderOf(target);
  const std::string base = target.substr(folder.size(), kMaxTempBase);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = Win32Path(folder + "." + base + "." + TempSuffix() + ".tmp");
    const HANDLE h = CreateFileW(temp->c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return h;
  }
  return INVALID_HANDLE_VALUE;
}

// The name a reparse point such as a symbolic link leads to, in the core's
// form; `name` itself when the system cannot tell.
std::string FinalName(HANDLE h, const std::string& name) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return name;
    if (n < path.size()) {
      path.resize(n);
      return Narrow(WithoutLongPrefix(path));
    }
    path.resize(n);
  }
}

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
    // The target opened for writing without emptying it: refused as writing
    // it would be (read-only, held by another program), and told apart from
    // a device. Others may read it meanwhile, but not write it.
    const HANDLE probe = CreateFileW(Win32Path(name).c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string target = name;
    bool exists = false;
    if (probe == INVALID_HANDLE_VALUE) {
      if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        *status = Failed(GetLastError());
        return nullptr;
      }
    } else if (GetFileType(probe) != FILE_TYPE_DISK) {
      return InPlace(probe, status);
    } else {
      BY_HANDLE_FILE_INFORMATION info;
      if (!GetFileInformationByHandle(probe, &info)) {
        *status = Failed(GetLastError());
        CloseHandle(probe);
        return nullptr;
      }
      // Writing over a hidden or system file is refused, as CREATE_ALWAYS
      // refuses it.
      if (info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) {
        *status = Failed(ERROR_ACCESS_DENIED);
        CloseHandle(probe);
        return nullptr;
      }
      // A link stays, and the file it leads to is replaced. The probe's own
      // attributes are its target's: the name's are asked for alone, which
      // the system gives of the link itself.
      const DWORD own = GetFileAttributesW(Win32Path(name).c_str());
      if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT)) {
        target = FinalName(probe, name);
      }
      CloseHandle(probe);
      exists = true;
    }
    NewFile file;
    file.h = CreateTemp(target, &file.temp);
    if (file.h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // A file we may write in a folder that takes no new file: written in
      // place, as nothing else can be done with it.
      if (exists && error == ERROR_ACCESS_DENIED) return OpenInPlace(target, status);
      *status = Failed(error);
      return nullptr;
    }
    file.target = Win32Path(target);
    file.replace = exists;
    return std::make_unique<Win32OutputFile>(std::move(file));
  }

 private:
  // Opens `name` for writing where it is, emptied.
  static std::unique_ptr<OutputFile> OpenInPlace(const std::string& name, IoStatus* status) {
    const HANDLE h = CreateFileW(Win32Path(name).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      *status = Failed(GetLastError());
      return nullptr;
    }
    return InPlace(h, status);
  }

  // The open handle `h`, written where it is.
  static std::unique_ptr<OutputFile> InPlace(HANDLE h, IoStatus* status) {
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
