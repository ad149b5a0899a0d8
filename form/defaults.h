// The two paths the window starts with. Built in: each build names its
// platform's own places, and nothing but the user's home folder is looked up.
#ifndef PINDREL_FORM_DEFAULTS_H_
#define PINDREL_FORM_DEFAULTS_H_

#include <string>

namespace form {

// The favorites folder the window starts with, written out in full
// ("/home/ann/Favorites" on Linux).
std::string DefaultFavDir();

// The page the window starts with, written out in full
// ("/home/ann/IEFavorites.htm" on Linux).
std::string DefaultHTMLFileName();

// The characters that end a folder's name in a path: "/" on Linux, "\\" and
// "/" on Windows.
extern const char* const kPathSeparators;

}  // namespace form

#endif  // PINDREL_FORM_DEFAULTS_H_
