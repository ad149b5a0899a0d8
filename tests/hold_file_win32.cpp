// pindrel-hold-file PATH [--exclusive]: opens the file or folder PATH for
// reading, sharing it for reading only (with --exclusive, not at all), says
// "held" on standard output and keeps it open until standard input ends.
// The Windows tests use it as "another program that has the file open".

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2 || argc > 3) return 2;
  const bool exclusive = argc == 3 && std::wcscmp(argv[2], L"--exclusive") == 0;
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ,
                                  exclusive ? 0 : FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_FLAG_BACKUP_SEMANTICS,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD n = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "held\n", 5, &n, nullptr);
  char c;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &n, nullptr) && n > 0) {
  }
  CloseHandle(file);
  return 0;
}
