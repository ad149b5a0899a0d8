// The least work a walk of a favorites tree can do on Windows, as a
// yardstick: list every folder once with FindFirstFileExW, open, read and
// close every *.url file with CreateFileW and ReadFile, and write BYTES
// bytes of output with WriteFile through a 64 KiB buffer (or one of BLOCK
// bytes), spread over the FILES files it expects to meet.
//
//   pindrel-floor DIR OUT BYTES FILES [BLOCK]

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

char g_in[65536];
char g_out[65536];
size_t g_out_size = sizeof g_out;
size_t g_out_used = 0;
HANDLE g_out_file = INVALID_HANDLE_VALUE;

void Flush() {
  DWORD n = 0;
  if (!WriteFile(g_out_file, g_out, static_cast<DWORD>(g_out_used), &n, nullptr)) {
    std::exit(1);
  }
  g_out_used = 0;
}

void Put(const char* data, size_t n) {
  while (n > 0) {
    const size_t k = std::min(n, g_out_size - g_out_used);
    std::memcpy(g_out + g_out_used, data, k);
    g_out_used += k;
    data += k;
    n -= k;
    if (g_out_used == g_out_size) Flush();
  }
}

bool EndsWithUrl(const wchar_t* name) {
  const size_t len = std::wcslen(name);
  return len > 4 && _wcsicmp(name + len - 4, L".url") == 0;
}

void Walk(const std::wstring& dir, size_t per_file) {
  WIN32_FIND_DATAW d;
  const HANDLE h = FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoBasic, &d,
                                    FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (d.cFileName[0] == L'.') continue;
    const std::wstring path = dir + L"\\" + d.cFileName;
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      Walk(path, per_file);
    } else if (EndsWithUrl(d.cFileName)) {
      const HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
      if (f == INVALID_HANDLE_VALUE) continue;
      DWORD n = 0;
      if (!ReadFile(f, g_in, sizeof g_in, &n, nullptr)) n = 0;
      CloseHandle(f);
      for (size_t left = per_file; left > 0;) {
        const size_t k = std::min<size_t>(left, n > 0 ? n : 1);
        Put(g_in, k);
        left -= k;
      }
    }
  } while (FindNextFileW(h, &d));
  FindClose(h);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || (argc != 5 && argc != 6)) return 2;
  if (argc == 6) {
    g_out_size = std::wcstoull(argv[5], nullptr, 10);
    if (g_out_size == 0 || g_out_size > sizeof g_out) return 2;
  }
  g_out_file = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_out_file == INVALID_HANDLE_VALUE) return 1;
  const size_t bytes = std::wcstoull(argv[3], nullptr, 10);
  const size_t files = std::wcstoull(argv[4], nullptr, 10);
  const size_t per_file = files ? bytes / files : 0;
  Walk(argv[1], per_file);
  std::memset(g_in, 'x', sizeof g_in);
  for (size_t left = bytes - per_file * files; left > 0;) {
    const size_t k = std::min(left, sizeof g_in);
    Put(g_in, k);
    left -= k;
  }
  Flush();
  return CloseHandle(g_out_file) ? 0 : 1;
}
