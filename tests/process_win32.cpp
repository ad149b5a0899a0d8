// Running programs with CreateProcessW. Standard input is NUL; standard
// output and error go where the options say.

#include <windows.h>
#include <psapi.h>

#include <thread>

#include "process.h"
#include "testing.h"
#include "testing_win32.h"
#include "win32_text.h"

namespace pindrel_testing {
namespace {

using favorites::Widen;

double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

// Gives a copy that a child can inherit and leaves our own handle as it is; RunProcess can then
// close the copy without closing our stream. Null when there is no usable handle.
HANDLE Inheritable(HANDLE h) {
  HANDLE copy = nullptr;
  if (h == nullptr || h == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0,
                       TRUE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// Our environment with `overrides` (NAME=value) set, as a block for
// CreateProcessW.
std::wstring Environment(const std::vector<std::string>& overrides) {
  std::vector<std::wstring> vars;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    // The block is a row of null-terminated strings closed by an empty one, so each step goes one
    // past the terminator.
    for (const wchar_t* p = block; *p != L'\0'; p += wcslen(p) + 1) vars.emplace_back(p);
    FreeEnvironmentStringsW(block);
  }
  for (const std::string& o : overrides) {
    const std::wstring var = Widen(o);
    // The name keeps its "=", so an override of PATH removes "Path=..." (case is ignored) but
    // leaves "PATHEXT=..." in place.
    const std::wstring name = var.substr(0, var.find(L'=') + 1);
    std::erase_if(vars, [&](const std::wstring& v) {
      return CompareStringOrdinal(v.c_str(), static_cast<int>(std::min(v.size(), name.size())),
                                  name.c_str(), static_cast<int>(name.size()),
                                  TRUE) == CSTR_EQUAL;
    });
    vars.push_back(var);
  }
  std::wstring block;
  // Each variable brings its own terminator, and the extra null after the last closes the block.
  for (const std::wstring& v : vars) block += v + L'\0';
  return block + L'\0';
}

// Runs on a thread of its own and owns the handle. ReadFile fails once the last write end is
// closed, which ends the loop. The leading :: picks the Windows call over the test helper of the
// same name.
void ReadAll(HANDLE h, std::string* out) {
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) out->append(buffer, n);
  CloseHandle(h);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const ProcessOptions& options) {
  ProcessResult r;
  // What Windows cannot offer here returns the untouched result with exit_code -1, unlike a
  // program that fails to start, which gives 127.
  if (argv.empty() || options.out == Stdout::kDevFull || options.file_size_limit != 0) {
    return r;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  switch (options.out) {
    case Stdout::kCapture:
    case Stdout::kReaderGone:
      if (!CreatePipe(&out_read, &out_write, &inherit, 0)) return r;
      // The pipe was made with both ends inheritable. A child that held the read end would be a
      // reader itself, and kReaderGone would not give it a broken pipe.
      SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
      if (options.out == Stdout::kReaderGone) {
        CloseHandle(out_read);
        out_read = nullptr;
      }
      break;
    case Stdout::kInherit:
      out_write = Inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
      break;
    case Stdout::kClosed:
    case Stdout::kDevFull:
      break;
    case Stdout::kFile:
    case Stdout::kAppendToFile: {
      const bool append = options.out == Stdout::kAppendToFile;
      // Having FILE_APPEND_DATA without the general write right makes Windows put each write at
      // the end of the file. Appending needs an existing file, as on POSIX.
      out_write = CreateFileW(Native(options.file).c_str(),
                              append ? FILE_APPEND_DATA : GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              append ? OPEN_EXISTING : CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
      if (out_write == INVALID_HANDLE_VALUE) return r;
      break;
    }
  }
  if (options.capture_err) {
    if (CreatePipe(&err_read, &err_write, &inherit, 0)) {
      SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    }
  } else {
    err_write = Inheritable(GetStdHandle(STD_ERROR_HANDLE));
  }
  const HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inherit, OPEN_EXISTING, 0, nullptr);

  std::wstring command;
  const std::wstring program = Widen(FromBuildMachine(argv[0]));
  command = QuoteArgument(program);
  for (size_t i = 1; i < argv.size(); ++i) command += L" " + QuoteArgument(Widen(argv[i]));
  std::wstring environment = Environment(options.env);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out_write;
  si.hStdError = err_write;
  PROCESS_INFORMATION pi{};
  const double start = Now();
  // CreateProcessW may write into the command line, hence the modifiable buffer. With no
  // application name given, the program is taken from the first, quoted part of it.
  const bool started =
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &si, &pi);
  // The child has its own copies by now. Ours have to go, or the reader threads would wait forever
  // for the end of the pipes.
  for (HANDLE h : {in, out_write, err_write}) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  // One thread per pipe keeps the child from stalling on a full one while we wait for it to end.
  // Each thread writes to its own string in r, so both are joined before r is returned.
  std::thread out_reader, err_reader;
  if (out_read != nullptr) out_reader = std::thread(ReadAll, out_read, &r.out);
  if (err_read != nullptr) err_reader = std::thread(ReadAll, err_read, &r.err);
  if (started) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    r.seconds = Now() - start;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    r.exit_code = static_cast<int>(code);
    PROCESS_MEMORY_COUNTERS memory{};
    // Asked for while the process handle is still open; the peak comes in bytes and is stored in
    // KiB.
    if (GetProcessMemoryInfo(pi.hProcess, &memory, sizeof memory)) {
      r.max_rss_kib = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  } else {
    r.exit_code = 127;
  }
  // Also needed when nothing was started: the write ends are closed, so the readers finish at
  // once.
  if (out_reader.joinable()) out_reader.join();
  if (err_reader.joinable()) err_reader.join();
  return r;
}

}  // namespace pindrel_testing
