// pindrel-cli's system side on Windows: the UTF-16 command line, standard
// handles written raw (or as UTF-16 text to a console), Ctrl+C and closed
// pipes.

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "console.h"
#include "win32_text.h"

namespace console {
namespace {

HANDLE StreamHandle(Stream stream) {
  return GetStdHandle(stream == Stream::kOut ? STD_OUTPUT_HANDLE
                                             : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE &&
         GetFileType(h) == FILE_TYPE_CHAR && GetConsoleMode(h, &mode);
}

// What the Ctrl+C handler writes; guarded, since the handler runs on a
// thread of its own.
std::mutex interrupt_mutex;
char interrupt_text[64];
size_t interrupt_length = 0;

// Whether Ctrl+C is only noted, and whether it came; see CatchInterrupts.
std::atomic<bool> catching{false};
std::atomic<bool> caught{false};

BOOL WINAPI OnInterrupt(DWORD event) {
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && catching.load() &&
      !caught.exchange(true)) {
    return TRUE;  // noted; the program ends itself
  }
  std::lock_guard<std::mutex> lock(interrupt_mutex);
  if (interrupt_length > 0) {
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), interrupt_text,
              static_cast<DWORD>(interrupt_length), &n, nullptr);
  }
  return FALSE;  // the default handler ends the program
}

bool escapes_shown = false;  // standard error takes escape sequences

// Installs OnInterrupt, once. Client's thread.
void InstallHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetConsoleCtrlHandler(OnInterrupt, TRUE);
}

}  // namespace

// The arguments come from the UTF-16 command line, not from `argv`, which
// the C run-time made in the ANSI code page and which loses any name that
// the code page cannot hold.
std::vector<std::string> Start(int, char**) {
  std::vector<std::string> args;
  int argc = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (wide != nullptr) {
    for (int i = 1; i < argc; ++i) {
      // No file name holds a "?", so "/?" can only be the help switch.
      args.push_back(std::wstring_view(wide[i]) == L"/?" ? std::string("--help")
                                                         : favorites::Narrow(wide[i]));
    }
    LocalFree(wide);
  }
  // A console of Windows 10 or later shows escape sequences once asked to.
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (IsConsole(err) && GetConsoleMode(err, &mode)) {
    escapes_shown = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                    SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  return args;
}

std::string Documentation() {
  std::wstring program(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, program.data(),
                                            static_cast<DWORD>(program.size()));
    if (length == 0) return "README.txt beside pindrel-cli.exe";
    if (length < program.size()) {
      program.resize(length);
      break;
    }
    program.resize(program.size() * 2);
  }
  program.erase(program.find_last_of(L'\\') + 1);
  return favorites::Narrow(favorites::WithoutLongPrefix(program)) + "README.txt";
}

std::string ArgumentProblem(const std::string& arg) {
  const size_t quote = arg.find('"');
  if (quote == std::string::npos) return "";
  const std::string folder = arg.substr(0, quote);
  return "'" + arg + "' holds a quote, which no name can: Windows reads \\\" before a " +
         "closing quote as a quote in the text.\nWrite \"" + folder + "\" or \"" + folder +
         "\\\\\" instead.";
}

bool IsTerminal(Stream stream) { return IsConsole(StreamHandle(stream)); }

bool TerminalIsDumb() { return !escapes_shown; }

bool Write(Stream stream, std::string_view text, std::string* reason) {
  const HANDLE h = StreamHandle(stream);
  auto fail = [&](DWORD error) {
    if (reason != nullptr) *reason = favorites::SystemMessage(error);
    return false;
  };
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return fail(ERROR_INVALID_HANDLE);
  // A console shows the text as UTF-16; anything else gets the bytes.
  if (IsConsole(h)) {
    const std::wstring wide = favorites::Widen(text);
    for (size_t done = 0; done < wide.size();) {
      DWORD n = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
      if (!WriteConsoleW(h, wide.data() + done, chunk, &n, nullptr)) {
        return fail(GetLastError());
      }
      if (n == 0) return fail(ERROR_WRITE_FAULT);
      done += n;
    }
    return true;
  }
  while (!text.empty()) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size(), 1 << 30));
    if (!WriteFile(h, text.data(), chunk, &n, nullptr)) return fail(GetLastError());
    if (n == 0) return fail(ERROR_WRITE_FAULT);
    text.remove_prefix(n);
  }
  return true;
}

long long NowMilliseconds() { return static_cast<long long>(GetTickCount64()); }

void SetInterruptText(std::string_view text) {
  {
    std::lock_guard<std::mutex> lock(interrupt_mutex);
    interrupt_length = std::min(text.size(), sizeof interrupt_text);
    std::memcpy(interrupt_text, text.data(), interrupt_length);
  }
  if (!text.empty()) InstallHandler();
}

void CatchInterrupts() {
  catching = true;
  InstallHandler();
}

bool Interrupted() { return caught.load(); }

int InterruptedExitStatus() { return static_cast<int>(STATUS_CONTROL_C_EXIT); }

std::string ShownPath(const std::string& path) {
  std::string shown = path;
  std::replace(shown.begin(), shown.end(), '/', '\\');
  return shown;
}

// ERROR_NO_DATA on Windows; wine says ERROR_PIPE_NOT_CONNECTED, and a pipe
// that is already gone gives ERROR_BROKEN_PIPE.
bool IsClosedPipe(int code) {
  return code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED ||
         code == ERROR_BROKEN_PIPE;
}

// With the status that a POSIX shell shows for the same end (128 + SIGPIPE).
void EndForClosedPipe() { ExitProcess(141); }

}  // namespace console
