// What the window asks of the shell: whether a file is there, and opening a
// document in the program the user has chosen for its type.
#ifndef PINDREL_UI_WIN32_SHELL_H_
#define PINDREL_UI_WIN32_SHELL_H_

#include <windows.h>

#include <string>

// Whether `path` (the core's UTF-8, relative to the current folder or not)
// names an existing file, not a folder.
bool IsFile(const std::string& path);

// Opens `path` as a double click in Explorer would (the page in the default
// browser), with `owner` as the parent of any box the shell shows. Returns
// at once; throws std::runtime_error "Cannot open 'PATH': REASON" when the
// shell cannot.
void OpenDocument(HWND owner, const std::string& path);

#endif  // PINDREL_UI_WIN32_SHELL_H_
