#include "text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "in_out_error.h"
#include "testing.h"

namespace favorites {
namespace {

using pindrel_testing::FakeOutput;

std::vector<size_t> Sizes(const FakeOutput& out) {
  std::vector<size_t> sizes;
  for (const std::string& w : out.writes) sizes.push_back(w.size());
  return sizes;
}

TEST(TextFile, WritesOnlyFullBlocksUntilTheClose) {
  // Lines whose text and CR LF fill 127, 128 and 129 bytes around a block.
  const struct {
    std::vector<size_t> line_lengths;  // without CR LF
    std::vector<size_t> before_close;  // write sizes
  } kCases[] = {
      {{125}, {}},
      {{126}, {128}},
      {{127}, {128}},
      {{126, 126}, {128, 128}},
      {{300}, {128, 128}},
      {{48, 76}, {128}},  // the second line's CR LF completes the block
  };
  for (const auto& c : kCases) {
    FakeOutput output;
    TextFile file(output);
    file.Rewrite("page.htm");
    std::string expected;
    for (size_t len : c.line_lengths) {
      const std::string line(len, 'x');
      file.WriteLine(line);
      expected += line + "\r\n";
    }
    EXPECT_EQ(Sizes(output), c.before_close) << c.line_lengths.size();
    const size_t full = expected.size() / 128 * 128;
    EXPECT_EQ(output.contents, expected.substr(0, full));
    file.Close();
    EXPECT_EQ(output.contents, expected);
    EXPECT_TRUE(output.closed);
    EXPECT_EQ(output.open_files, 0);
    // Only the close writes a partial block, and only when there is one.
    const std::vector<size_t> all = Sizes(output);
    for (size_t i = 0; i + 1 < all.size(); ++i) EXPECT_EQ(all[i], 128u);
    if (expected.size() % 128 == 0) {
      EXPECT_EQ(all.back(), 128u);
    }
  }
}

TEST(TextFile, CharacterDeviceGetsEachLineAtItsEnd) {
  FakeOutput output;
  output.char_device = true;
  TextFile file(output);
  file.Rewrite("");
  file.WriteLine("one");
  file.WriteLine(std::string(130, 'y'));
  EXPECT_EQ(output.writes,
            (std::vector<std::string>{"one\r\n", std::string(128, 'y'),
                                      "yy\r\n"}));
  file.Close();
  EXPECT_EQ(output.writes.size(), 3u);
}

TEST(TextFile, FailedBlockWriteKeepsEarlierBlocksAndReleaseClosesQuietly) {
  FakeOutput output;
  output.fail_write = 2;
  output.write_error = 112;
  TextFile file(output);
  file.Rewrite("page.htm");
  file.WriteLine(std::string(200, 'a'));  // one block written, 74 bytes held
  try {
    file.WriteLine(std::string(100, 'b'));
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.code(), 112);
    EXPECT_STREQ(e.what(), "I/O error 112");
  }
  EXPECT_EQ(output.contents, std::string(128, 'a'));
  EXPECT_TRUE(file.IsOpen());
  file.Release();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(output.closed);  // released, not closed with a flush
  EXPECT_EQ(output.open_files, 0);
  EXPECT_EQ(output.contents, std::string(128, 'a'));
}

TEST(TextFile, FailuresAtCreateAndCloseRaiseTheirCodes) {
  {
    FakeOutput output;
    output.create_error = 3;
    TextFile file(output);
    try {
      file.Rewrite("missing/page.htm");
      FAIL() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.code(), 3);
      EXPECT_STREQ(e.what(), "Invalid filename");
    }
    EXPECT_FALSE(file.IsOpen());
  }
  {
    FakeOutput output;
    output.close_error = 5;
    TextFile file(output);
    file.Rewrite("page.htm");
    file.WriteLine("x");
    EXPECT_THROW(file.Close(), EInOutError);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(output.open_files, 0);
    EXPECT_EQ(output.contents, "x\r\n");  // flushed before the close failed
  }
  {
    FakeOutput output;
    output.fail_write = 1;  // the flush at the close
    TextFile file(output);
    file.Rewrite("page.htm");
    file.WriteLine("x");
    EXPECT_THROW(file.Close(), EInOutError);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(output.closed);
    EXPECT_EQ(output.open_files, 0);
  }
}

TEST(TextFile, RewriteStartsWithAnEmptyBuffer) {
  FakeOutput output;
  TextFile file(output);
  file.Rewrite("a.htm");
  file.WriteLine("left over");
  file.Release();
  file.Rewrite("b.htm");
  file.WriteLine("new");
  file.Close();
  EXPECT_EQ(output.name, "b.htm");
  EXPECT_EQ(output.contents, "new\r\n");
}

}  // namespace
}  // namespace favorites
