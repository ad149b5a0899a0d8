// The window's defaults on POSIX systems: in the home folder.

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "defaults.h"

namespace {

// Sets an environment variable for as long as it lives (nullopt: unset).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Defaults, AreTheUsersFavoritesAndAPageInTheHomeFolderWrittenInFull) {
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  const std::string user_home = user->pw_dir;
  const struct {
    std::optional<std::string> home;
    std::string folder;  // where both paths are
  } kCases[] = {
      {"/home/ann", "/home/ann/"},
      {"/home/ann//", "/home/ann/"},
      {"/", "/"},
      {"/srv/my home", "/srv/my home/"},
      {"", user_home + (user_home == "/" ? "" : "/")},  // set but empty
      {std::nullopt, user_home + (user_home == "/" ? "" : "/")},
  };
  for (const auto& c : kCases) {
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(form::DefaultFavDir(), c.folder + "Favorites") << c.home.value_or("unset");
    EXPECT_EQ(form::DefaultHTMLFileName(), c.folder + "IEFavorites.htm")
        << c.home.value_or("unset");
  }
}

}  // namespace
