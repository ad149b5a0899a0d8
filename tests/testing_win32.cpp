// The temporary folder, file helpers and Windows-only helpers with Win32
// calls. Every path goes through favorites::Win32Path, so the helpers work
// beyond the classic limit of 260 characters as the code under test does.

#include "testing_win32.h"

#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "testing.h"
#include "win32_text.h"

namespace pindrel_testing {
namespace {

using favorites::Narrow;
using favorites::Widen;

// Makes, inspects and removes test files with wide-character Win32 calls, and leans on programs of
// the host system where wine falls short. Narrow paths are widened by Native or Widen, and
// FullPath and LongPathForm make them absolute for work on deep trees. Removing a TempDir and
// making a folder link both branch on UnderWine: there RunHostProgram starts rm or ln and the
// caller polls for the effect, while elsewhere RemoveTree, a symbolic link or MakeJunction does
// the work. HeldByAnotherProcess instead keeps a file open in a helper process, tied to the
// object's life by a pipe.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(path.size() + MAX_PATH, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()),
                                   full.data(), nullptr);
  // On success n leaves out the terminator. For a buffer that is too small it is the size needed,
  // so n >= full.size() means nothing usable was written.
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  return full;
}

// Removes the tree at `path` (a long-form path): attributes that protect an
// entry are cleared first, and links are removed without being followed.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  // The long form switches off path normalising, so the parts must be joined with backslashes, not
  // "/".
  const HANDLE h = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic,
                                    &data, FindExSearchNameMatch, nullptr, 0);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      // Recursing into ".." would climb out of the tree and delete its surroundings. The continue
      // still reaches FindNextFileW in the loop's condition.
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      // The search describes a link itself, not its target, so a link to a folder carries both the
      // directory and the reparse bit.
      const DWORD a = data.dwFileAttributes;
      // Only a real folder is entered. For a folder link RemoveDirectoryW takes away the link and
      // leaves the target's contents alone; files, and folder links that this call fails on, go to
      // DeleteFileW.
      if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveTree(child);
      } else if (!((a & FILE_ATTRIBUTE_DIRECTORY) &&
                   RemoveDirectoryW(child.c_str()))) {
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(h, &data));
    // The search handle must go first, since an open handle on the folder would keep it from being
    // removed.
    FindClose(h);
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(path.c_str());
}

// Looks the function up at run time, because a direct reference to an export that only wine has
// would keep the program from loading on Windows. Gives null when there is no such export.
template <typename F>
F WineFunction(const char* name) {
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  return kernel32 == nullptr
             ? nullptr
             : reinterpret_cast<F>(
                   reinterpret_cast<void*>(GetProcAddress(kernel32, name)));
}

// The host system's path of a Windows path, under wine; "" elsewhere.
std::string UnixPath(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  const auto to_unix = WineFunction<ToUnix>("wine_get_unix_file_name");
  if (to_unix == nullptr) return "";
  char* unix_path = to_unix(path.c_str());
  if (unix_path == nullptr) return "";
  std::string result = unix_path;
  // Wine allocates the result on the process heap and leaves it to the caller to free, hence the
  // copy into a string first.
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

// The reverse of UnixPath: the Windows path of a host path, without the long prefix, or "" when
// wine's function is missing or gives none.
std::wstring DosPath(const std::string& unix_path) {
  using ToDos = wchar_t*(CDECL*)(const char*);
  const auto to_dos = WineFunction<ToDos>("wine_get_dos_file_name");
  if (to_dos == nullptr) return L"";
  wchar_t* dos = to_dos(unix_path.c_str());
  if (dos == nullptr) return L"";
  std::wstring result = favorites::WithoutLongPrefix(dos);
  HeapFree(GetProcessHeap(), 0, dos);
  return result;
}

// Starts a program of the host system through wine. Wine's handle of such a
// process does not wait for its end, so callers check its work.
bool RunHostProgram(const std::string& program,
                    const std::vector<std::string>& args) {
  const std::wstring exe = DosPath(program);
  if (exe.empty()) return false;
  std::wstring command = QuoteArgument(exe);
  // CreateProcessW may write into the command line, so it is built in a string of its own. The
  // program's path comes first, as argument zero.
  for (const std::string& a : args) command += L" " + QuoteArgument(Widen(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &si, &pi)) {
    return false;
  }
  // A true result says only that the program was started; its exit status is not looked at.
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool IsReparsePoint(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  // A missing path gives INVALID_FILE_ATTRIBUTES, which has every bit set, so without the first
  // test it would pass for a link. The attributes are the link's own, so a link whose target is
  // gone still counts.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A junction is an empty folder with reparse data attached, so the folder is made first and
// removed again on failure, lest a plain folder be left at `at`. `target` must be absolute,
// because the NT path is made by putting a prefix before it.
bool MakeJunction(const std::wstring& target, const std::wstring& at) {
  if (!CreateDirectoryW(at.c_str(), nullptr)) return false;
  // Backup semantics are needed to open a folder at all, and the reparse flag opens the folder
  // itself instead of following it.
  const HANDLE h = CreateFileW(
      at.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    RemoveDirectoryW(at.c_str());
    return false;
  }
  // A mount-point reparse buffer: the NT path, then the path as shown.
  const std::wstring substitute = L"\\??\\" + favorites::WithoutLongPrefix(target);
  const std::wstring print = favorites::WithoutLongPrefix(target);
  // Characters are two bytes, and each name has a terminator. For C:\t the NT path has 8
  // characters and the shown one 4, so path_bytes is (9 + 5) * 2 = 28 and the buffer 44 bytes. The
  // data length is then 36, as it leaves out the first 8 bytes; the name lengths are 16 and 8,
  // without terminators, and the second name starts at offset 18.
  const size_t path_bytes = (substitute.size() + 1 + print.size() + 1) * 2;
  std::vector<BYTE> buffer(8 + 8 + path_bytes);
  auto put16 = [&](size_t at_byte, size_t value) {
    buffer[at_byte] = static_cast<BYTE>(value & 0xFF);
    buffer[at_byte + 1] = static_cast<BYTE>(value >> 8);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  memcpy(buffer.data(), &tag, 4);
  put16(4, 8 + path_bytes);                // data length
  put16(8, 0);                             // substitute name offset
  put16(10, substitute.size() * 2);        // and length
  put16(12, (substitute.size() + 1) * 2);  // print name offset
  put16(14, print.size() * 2);             // and length
  memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * 2);
  memcpy(buffer.data() + 16 + (substitute.size() + 1) * 2, print.c_str(),
         (print.size() + 1) * 2);
  DWORD returned = 0;
  const bool ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                  static_cast<DWORD>(buffer.size()), nullptr,
                                  0, &returned, nullptr);
  CloseHandle(h);
  if (!ok) RemoveDirectoryW(at.c_str());
  return ok;
}

}  // namespace

// Quotes one argument so that the usual Windows command-line parsing gives it back unchanged. An
// empty argument becomes a pair of quotes, as it would otherwise vanish. Backslashes are held back
// and counted until the next character shows whether they must double: a\"b has one before a
// quote, so three are written there, then the quote.
std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    return arg;
  }
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes double only before a quote, which gets one of its own.
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring Native(const std::string& path) { return favorites::Win32Path(path); }

TempDir::TempDir() {
  std::wstring base(MAX_PATH + 1, L'\0');
  // The returned length trims the buffer to the path, which already ends in a backslash, so the
  // folder name is appended directly.
  base.resize(GetTempPathW(static_cast<DWORD>(base.size()), base.data()));
  // The counter tells apart folders of one process, the process id those of different processes,
  // and the tick count those left by an earlier process with the same id.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring path =
        base + L"pindrel-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
        std::to_wstring(++counter) + L"-" + std::to_wstring(GetTickCount64());
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      path_ = Narrow(path);
      return;
    }
    // Only a name already taken is worth another try; other errors would just repeat.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

// Under wine the host's rm removes the tree: wine removes no link of the
// host system that it shows as a folder, and takes long over deep trees.
TempDir::~TempDir() {
  const std::wstring root = favorites::LongPathForm(FullPath(Widen(path_)));
  if (UnderWine()) {
    const std::string host = UnixPath(root);
    if (!host.empty() && RunHostProgram("/bin/rm", {"-rf", "--", host})) {
      // rm may still be running, so this polls for up to 5 seconds (500 times 10 ms) until the
      // root is gone.
      for (int i = 0; i < 500 && GetFileAttributesW(root.c_str()) !=
                                     INVALID_FILE_ATTRIBUTES; ++i) {
        Sleep(10);
      }
    }
  }
  // Also the fallback under wine, when rm could not be started or the root is still there after
  // the wait.
  if (GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES) RemoveTree(root);
}

std::string TempDir::operator/(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void MakeDirs(const std::string& path) {
  const std::wstring full = FullPath(Native(path));
  // Past the root: "C:\" or "\\server\share\".
  size_t start = 3;
  // For \\server\share\x the inner search finds the backslash after the server and the outer one
  // that after the share, so start is the index of x. A long-form drive path works too: in
  // \\?\C:\a it is the index of a.
  if (full.starts_with(L"\\\\")) {
    start = full.find(L'\\', full.find(L'\\', 2) + 1);
    if (start == std::wstring::npos) return;
    ++start;
  }
  // Makes one level per round, from the top down: C:\a\b gives C:\a, then C:\a\b, where no further
  // backslash is found and the loop ends. Levels that exist are passed over.
  for (size_t at = full.find(L'\\', start);; at = full.find(L'\\', at + 1)) {
    const std::wstring prefix =
        favorites::LongPathForm(full.substr(0, at == std::wstring::npos ? full.size() : at));
    if (!CreateDirectoryW(prefix.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      throw std::runtime_error("cannot make the folder " + path);
    }
    if (at == std::wstring::npos) break;
  }
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const size_t slash = path.find_last_of("/\\");
  // With the only slash at the front the parent is the root, which needs no making and would be
  // passed as an empty path.
  if (slash != std::string::npos && slash > 0) MakeDirs(path.substr(0, slash));
  const HANDLE h = CreateFileW(Native(path).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
  DWORD n = 0;
  // The leading :: picks the Win32 call, which the helper of the same name hides. A short write
  // counts as a failure.
  const bool ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()),
                              &n, nullptr) &&
                  n == bytes.size();
  CloseHandle(h);
  if (!ok) throw std::runtime_error("cannot write " + path);
}

std::string ShownWalkPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(Native(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFile(const std::string& path) {
  // Sharing for writing lets a file be read while another handle has it open to write. One that
  // cannot be opened reads as "", just like an empty one.
  const HANDLE h = CreateFileW(Native(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "";
  std::string bytes;
  char buffer[65536];
  DWORD n = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    bytes.append(buffer, n);
  }
  CloseHandle(h);
  return bytes;
}

// The system's own strict decoder judges it.
bool StrictUtf8(const std::string& text) {
  // MultiByteToWideChar rejects a length of zero, so empty text is answered first. Without an
  // output buffer it only counts, and invalid bytes make it return 0.
  return text.empty() ||
         MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                             static_cast<int>(text.size()), nullptr, 0) > 0;
}

bool NothingHolds(const std::string& path) {
  // A share mode of 0 makes the open fail while another handle can read, write or delete the file.
  // Backup semantics let a folder be tested as well. A missing path gives false.
  const HANDLE h = CreateFileW(Native(path).c_str(), GENERIC_READ, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

bool SetAttributes(const std::string& path, DWORD attributes) {
  return SetFileAttributesW(Native(path).c_str(), attributes);
}

bool MakeFolderLink(const std::string& target, const std::string& at) {
  const std::wstring native_at = Native(at);
  const bool absolute = target.size() > 1 && (target[1] == ':' || target[0] == '/' ||
                                              target[0] == '\\');
  // A relative target counts from the link's own folder.
  const size_t slash = at.find_last_of("/\\");
  // For the link t/a/link and the target ../b this resolves t/a/../b. When `at` has no slash, npos
  // + 1 wraps to 0, so the target counts from the current folder.
  const std::wstring full_target =
      FullPath(Native(absolute ? target : at.substr(0, slash + 1) + target));
  if (UnderWine()) {
    // A relative target goes to ln as given, so the link stays relative; an absolute one must
    // become a host path first.
    std::string host_target = target;
    if (absolute) host_target = UnixPath(favorites::LongPathForm(full_target));
    const std::string host_at = UnixPath(favorites::LongPathForm(FullPath(native_at)));
    if (host_target.empty() || host_at.empty()) return false;
    if (!RunHostProgram("/bin/ln", {"-s", "--", host_target, host_at})) return false;
    // Wine does not wait for a host program to end: wait for its work.
    for (int i = 0; i < 200 && !IsReparsePoint(native_at); ++i) Sleep(10);
    return IsReparsePoint(native_at);
  }
  std::wstring link_target = Widen(target);
  // The target is stored in the link as text, and a "/" in it would not work as a separator when
  // the link is followed.
  for (wchar_t& c : link_target) {
    if (c == L'/') c = L'\\';
  }
  if (CreateSymbolicLinkW(native_at.c_str(), link_target.c_str(),
                          SYMBOLIC_LINK_FLAG_DIRECTORY |
                              SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
      IsReparsePoint(native_at)) {
    return true;
  }
  // A junction holds an absolute path only, so it gets the resolved target rather than the
  // relative one.
  return MakeJunction(full_target, native_at) && IsReparsePoint(native_at);
}

int OpenFdCount() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return static_cast<int>(count);
}

void SetFileSize(const std::string& path, std::uint64_t size) {
  const HANDLE h = CreateFileW(Native(path).c_str(), GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("open " + path);
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  // The end of the file is set at the file pointer, which may lie beyond the present end, so the
  // same two calls cut and grow.
  const bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  if (!ok) throw std::runtime_error("set the size of " + path);
}

std::string MissingReason() { return favorites::SystemMessage(ERROR_FILE_NOT_FOUND); }
std::string NotAFolderReason() { return favorites::SystemMessage(ERROR_DIRECTORY); }

bool EndedByClosedPipe(const ProcessResult& r) { return r.exit_code == 141; }

std::string FromBuildMachine(const std::string& path) {
  // Only a path that starts with "/" is translated, and one that wine cannot map comes back
  // unchanged.
  if (!UnderWine() || path.empty() || path[0] != '/') return path;
  const std::wstring dos = DosPath(path);
  return dos.empty() ? path : Narrow(dos);
}

// Starts the helper with pipes as its input and output and blocks until it answers or its output
// ends. holding_ becomes true only after the answer "held", so a test can tell whether the file is
// really open there.
HeldByAnotherProcess::HeldByAnotherProcess(const std::string& path,
                                           bool exclusive) {
  // The helper program sits beside the test program.
  std::wstring self(MAX_PATH, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), MAX_PATH));
  const std::wstring helper =
      self.substr(0, self.find_last_of(L'\\') + 1) + L"pindrel-hold-file.exe";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE stdin_read, stdin_write, stdout_read, stdout_write;
  if (!CreatePipe(&stdin_read, &stdin_write, &inherit, 0)) return;
  if (!CreatePipe(&stdout_read, &stdout_write, &inherit, 0)) {
    CloseHandle(stdin_read);
    CloseHandle(stdin_write);
    return;
  }
  // The parent's ends must not be inherited: a helper with its own copy of stdin_write would not
  // see its input end when the parent closes that pipe.
  SetHandleInformation(stdin_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(stdout_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = stdin_read;
  si.hStdOutput = stdout_write;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring command = QuoteArgument(helper) + L" " + QuoteArgument(Native(path));
  if (exclusive) command += L" --exclusive";
  PROCESS_INFORMATION pi{};
  const bool started = CreateProcessW(helper.c_str(), command.data(), nullptr,
                                      nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // The parent's copies of the child's ends go before the read below. If stdout_write stayed open
  // here, a helper that died without answering would leave that read waiting forever.
  CloseHandle(stdin_read);
  CloseHandle(stdout_write);
  if (started) {
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    to_child_ = stdin_write;
    // The helper says "held" once it has the file open.
    char answer[16] = {};
    DWORD n = 0;
    holding_ = ::ReadFile(stdout_read, answer, sizeof answer - 1, &n, nullptr) &&
               std::string(answer, n).starts_with("held");
  } else {
    CloseHandle(stdin_write);
  }
  CloseHandle(stdout_read);
}

HeldByAnotherProcess::~HeldByAnotherProcess() {
  // Closing the pipe ends the helper's input, which must come before the wait, since the helper
  // gets no other signal from here. The wait stops after 10 seconds, so a stuck helper cannot hang
  // the tests.
  if (to_child_ != nullptr) CloseHandle(to_child_);
  if (process_ != nullptr) {
    WaitForSingleObject(process_, 10'000);
    CloseHandle(process_);
  }
}

}  // namespace pindrel_testing
