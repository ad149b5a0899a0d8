// Test helpers of the Windows build alone: attributes, handles held by
// another process, and wine's view of the build machine's paths.
#ifndef PINDREL_TESTS_TESTING_WIN32_H_
#define PINDREL_TESTS_TESTING_WIN32_H_

#include <windows.h>

#include <string>

namespace pindrel_testing {

// True when the tests run under wine rather than on Windows itself.
bool UnderWine();

// `arg` quoted for a command line, so that the C run-time's parser (and
// CommandLineToArgvW) reads it back as it is.
std::wstring QuoteArgument(const std::wstring& arg);

// `path` as the W functions take it (favorites::Win32Path).
std::wstring Native(const std::string& path);

// Sets the attributes (FILE_ATTRIBUTE_*) of `path`; false if it cannot.
// Wine on Linux keeps them in the file's user.DOSATTRIB extended attribute.
bool SetAttributes(const std::string& path, DWORD attributes);

// Another process that holds the file or folder `path` open for reading
// and shares it for reading only (`exclusive`: not at all), so that nobody
// can write it (or open it), until this object goes.
class HeldByAnotherProcess {
 public:
  explicit HeldByAnotherProcess(const std::string& path, bool exclusive = false);
  ~HeldByAnotherProcess();
  HeldByAnotherProcess(const HeldByAnotherProcess&) = delete;
  HeldByAnotherProcess& operator=(const HeldByAnotherProcess&) = delete;

  // True once the other process has the file open.
  bool holding() const { return holding_; }

 private:
  HANDLE process_ = nullptr;
  HANDLE to_child_ = nullptr;  // closing it lets the other process end
  bool holding_ = false;
};

}  // namespace pindrel_testing

#endif  // PINDREL_TESTS_TESTING_WIN32_H_
