// The window's defaults on Windows: the user's own Favorites folder (the
// known folder FOLDERID_Favorites, wherever the user or a policy has moved
// it) and IEFavorites.htm in the user's profile folder. The places of early
// Windows, C:\Windows\Favorites and C:\, are gone from current Windows or
// not writable by users.

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "defaults.h"
#include "win32_text.h"

namespace form {

const char* const kPathSeparators = "\\/";
namespace {

// The known folder's path, or "" when the system has none.
std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string result;
  // Not verified: a Favorites folder that does not exist yet is still the
  // one to show.
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) {
    result = favorites::Narrow(path);
  }
  CoTaskMemFree(path);
  return result;
}

std::string ProfileFolder() {
  std::string profile = KnownFolder(FOLDERID_Profile);
  if (profile.empty()) {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", buffer, MAX_PATH);
    profile = n > 0 && n < MAX_PATH ? favorites::Narrow(buffer) : "C:";
  }
  while (profile.size() > 3 && profile.back() == '\\') profile.pop_back();
  return profile;
}

std::string InProfile(const char* name) {
  std::string path = ProfileFolder();
  if (path.back() != '\\') path += '\\';
  return path + name;
}

}  // namespace

std::string DefaultFavDir() {
  const std::string favorites = KnownFolder(FOLDERID_Favorites);
  return favorites.empty() ? InProfile("Favorites") : favorites;
}

std::string DefaultHTMLFileName() { return InProfile("IEFavorites.htm"); }

}  // namespace form
