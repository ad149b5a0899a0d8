#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "defaults.h"

namespace form {

const char* const kPathSeparators = "/";
namespace {

// $HOME as the shell takes it, else the user database's home folder, else
// "/"; without its final "/" (unless it is "/").
std::string HomeFolder() {
  std::string home;
  if (const char* env = getenv("HOME"); env != nullptr && *env != '\0') {
    home = env;
  } else if (const passwd* user = getpwuid(getuid());
             user != nullptr && user->pw_dir != nullptr) {
    home = user->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home.empty() ? "/" : home;
}

std::string InHome(const char* name) {
  std::string path = HomeFolder();
  if (path.back() != '/') path += '/';
  return path + name;
}

}  // namespace

std::string DefaultFavDir() { return InHome("Favorites"); }

std::string DefaultHTMLFileName() { return InHome("IEFavorites.htm"); }

}  // namespace form
