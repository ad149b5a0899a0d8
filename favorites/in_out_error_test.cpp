/*
 * Checks two tables: the message that goes with an error code, and the Windows code that stands
 * for an errno value.
 */
#include "in_out_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace favorites {
namespace {

// A code without a text of its own reads "I/O error" and the number, also for 0 and below.
TEST(EInOutError, MessageTable) {
  const struct { int code; const char* message; } kCases[] = {
      {2, "File not found"},        {3, "Invalid filename"},
      {4, "Too many open files"},   {5, "File access denied"},
      {100, "Read beyond end of file"}, {101, "Disk full"},
      {106, "Invalid numeric input"}, {105, "I/O error 105"},
      {112, "I/O error 112"},       {0, "I/O error 0"},
      {-1, "I/O error -1"},
  };
  for (const auto& c : kCases) {
    const EInOutError e(c.code);
    EXPECT_EQ(e.code(), c.code);
    EXPECT_STREQ(e.what(), c.message) << c.code;
  }
}

TEST(EInOutError, ErrnoMapsToWindowsCodes) {
  // ENOENT gives 3, not 2. ENOSPC gives 112, which by the table above reads "I/O error 112", while
  // "Disk full" belongs to 101.
  const struct { int err; int code; } kCases[] = {
      {ENOENT, 3},  {ENOTDIR, 3},  {EACCES, 5},  {EPERM, 5},
      {EISDIR, 5},  {EROFS, 5},    {ETXTBSY, 5}, {EMFILE, 4},
      {ENFILE, 4},  {ENOSPC, 112}, {EDQUOT, 112}, {ENAMETOOLONG, 206},
      {EPIPE, 232}, {ENXIO, 55},
      // EIO is 5 on Linux but "access denied" on Windows: never pass through.
      {EIO, 1117},  {EHOSTDOWN, 1117},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(WindowsErrorFromErrno(c.err), c.code) << c.err;
  }
}

}  // namespace
}  // namespace favorites
