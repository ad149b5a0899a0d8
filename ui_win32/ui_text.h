// Where the window's texts meet the core's strings, both ways: the text of
// an edit box as the core's UTF-8 path and back, and text to show (the
// windows' own texts, and names and URLs through the code page) as the W
// functions take it.
#ifndef PINDREL_UI_WIN32_UI_TEXT_H_
#define PINDREL_UI_WIN32_UI_TEXT_H_

#include <windows.h>

#include <string>
#include <string_view>

// A window's whole text as UTF-8, and back.
std::string WindowTextUtf8(HWND window);
void SetWindowTextUtf8(HWND window, std::string_view utf8);

// One of the windows' own texts (form/texts.h) as the W functions take it.
std::wstring Text(std::string_view utf8);

// A listing line or a message to show: names and URLs as they are when they
// are UTF-8, a byte that is not taken as a character of the Windows code
// page it most likely came from, as the page writes it.
std::wstring ShownText(std::string_view bytes);

#endif  // PINDREL_UI_WIN32_UI_TEXT_H_
