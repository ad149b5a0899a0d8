// The Generate sequence on real files, for the page writer's tests on every
// system: a favorites folder of one shortcut, and the page it gives.
#ifndef PINDREL_TESTS_GENERATE_ON_DISK_H_
#define PINDREL_TESTS_GENERATE_ON_DISK_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "html_writer.h"
#include "in_out_error.h"
#include "testing.h"

namespace pindrel_testing {

// What GenerateOnDiskInto returns when a Generate left the flag up or a file
// open.
inline constexpr int kLeftBehind = 250;

// A Generate of the favorites at `fav` into the real file `out`: the error
// code, 0 for none, or kLeftBehind. Usable in a child process, whose checks
// count only through what it returns.
inline int GenerateOnDiskInto(const std::string& fav, const std::string& out) {
  bool generate_mode = false;
  favorites::HtmlWriter html_out(favorites::SystemOutput(), generate_mode);
  std::unique_ptr<favorites::Disk> disk = favorites::MakeSystemDisk();
  ListingLines listing;
  const int open_before = OpenFdCount();
  int code = 0;
  try {
    favorites::Generate(html_out, out, fav, *disk, listing);
  } catch (const favorites::EInOutError& e) {
    code = e.code();
  }
  if (generate_mode || OpenFdCount() != open_before) return kLeftBehind;
  return code;
}

// A favorites folder `fav` with the one shortcut a.url.
class GenerateOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "fav/a.url", ShortcutText("https://a.example/"));
  }
  int GenerateInto(const std::string& out) {
    return GenerateOnDiskInto(dir_ / "fav", out);
  }
  TempDir dir_;
};

// The page of that folder.
inline constexpr const char* kOneLinkPage =
    "<html><head><title>My Favorites</title>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
    "</head>\r\n"
    "<p><font size=5><strong>Miscellaneous</strong></font></p>\r\n"
    "<p><a href=\"https://a.example/\">a</a></p>\r\n</body></html>\r\n";

}  // namespace pindrel_testing

#endif  // PINDREL_TESTS_GENERATE_ON_DISK_H_
