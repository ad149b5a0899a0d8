#include "output_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "in_out_error.h"
#include "testing.h"

// The test program is linked with --wrap=write, so that a test can make the
// system's write() take nothing, which no real file here would do.
namespace {
int zero_writes_left = 0;  // while positive, write() takes nothing
int zero_writes_seen = 0;
}  // namespace

extern "C" ssize_t __real_write(int fd, const void* data, size_t size);
extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size) {
  if (zero_writes_left > 0 && size > 0) {
    --zero_writes_left;
    ++zero_writes_seen;
    return 0;
  }
  return __real_write(fd, data, size);
}

namespace favorites {
namespace {

// A write() that takes nothing of a non-empty buffer would otherwise be
// asked again for ever.
TEST(PosixOutput, AWriteThatTakesNothingIsAnError) {
  pindrel_testing::TempDir dir;
  IoStatus status;
  std::unique_ptr<OutputFile> file = SystemOutput().Create(dir / "page.htm", &status);
  ASSERT_NE(file, nullptr) << status.reason;
  zero_writes_left = 1000;  // a bound, so that the fault cannot hang the test
  zero_writes_seen = 0;
  status = file->Write("<html>");
  const int seen = zero_writes_seen;
  zero_writes_left = 0;
  EXPECT_EQ(status.code, 1117);
  EXPECT_EQ(status.reason, "Input/output error");
  EXPECT_STREQ(EInOutError(status.code).what(), "I/O error 1117");
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(file->Close().ok());
  EXPECT_EQ(pindrel_testing::ReadFile(dir / "page.htm"), "");
}

}  // namespace
}  // namespace favorites
