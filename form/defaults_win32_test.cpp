// The window's defaults on Windows: the user's Favorites known folder and a
// page in the profile folder.

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "defaults.h"
#include "testing.h"
#include "testing_win32.h"
#include "win32_text.h"

namespace {

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring result;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) {
    result = path;
  }
  CoTaskMemFree(path);
  return result;
}

TEST(Defaults, AreTheUsersFavoritesFolderAndAPageInTheProfileFolder) {
  const std::wstring profile = KnownFolder(FOLDERID_Profile);
  ASSERT_FALSE(profile.empty());
  EXPECT_EQ(form::DefaultHTMLFileName(), favorites::Narrow(profile) + "\\IEFavorites.htm");
  EXPECT_EQ(form::DefaultFavDir(), favorites::Narrow(KnownFolder(FOLDERID_Favorites)));
}

// A Favorites folder moved elsewhere (here to a name beyond the ANSI code
// page) is the default wherever it is. The move is written where Windows
// keeps it, under User Shell Folders; only in wine's own prefix, since on
// Windows this would move the user's folder for a moment.
TEST(Defaults, FollowTheFavoritesFolderWhereverItWasMoved) {
  if (!pindrel_testing::UnderWine()) GTEST_SKIP() << "changes the user's settings";
  pindrel_testing::TempDir dir;
  const std::string moved = dir.path() + "\\Fav \xCE\xA9 \xF0\x9F\x98\x80";
  pindrel_testing::MakeDirs(moved);
  const wchar_t kKey[] =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  std::wstring before(1024, L'\0');
  DWORD type = 0, size = static_cast<DWORD>(before.size() * sizeof(wchar_t));
  const bool had = RegQueryValueExW(key, L"Favorites", nullptr, &type,
                                    reinterpret_cast<BYTE*>(before.data()), &size) ==
                   ERROR_SUCCESS;
  const std::wstring value = favorites::Widen(moved);
  ASSERT_EQ(RegSetValueExW(key, L"Favorites", 0, REG_EXPAND_SZ,
                           reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  const std::string shown = form::DefaultFavDir();
  if (had) {
    RegSetValueExW(key, L"Favorites", 0, type, reinterpret_cast<const BYTE*>(before.data()),
                   size);
  } else {
    RegDeleteValueW(key, L"Favorites");
  }
  RegCloseKey(key);
  EXPECT_EQ(shown, moved);
}

}  // namespace
