/*
 * Checks that an EInOutError made from a code alone keeps that code and takes its message from the
 * table.
 */
#include "in_out_error.h"

#include <gtest/gtest.h>

namespace favorites {
namespace {

// 105, 112, 0 and -1 are not in the table and exercise the default form, minus sign included.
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

}  // namespace
}  // namespace favorites
