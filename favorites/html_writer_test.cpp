#include "html_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "in_out_error.h"
#include "testing.h"

namespace favorites {
namespace {

using pindrel_testing::FakeDisk;
using pindrel_testing::FakeOutput;
using pindrel_testing::ListingLines;
using pindrel_testing::ReadFile;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;

TEST(EscapeHtml, ChangesOnlyFourCharactersInOnePass) {
  const struct { const char* in; const char* want; } kCases[] = {
      {"Q&A", "Q&amp;A"},
      {"a<b>", "a&lt;b&gt;"},
      {"\"x\"", "&quot;x&quot;"},
      {"&amp;", "&amp;amp;"},
      {"50%s %d %20", "50%s %d %20"},
      {"it's", "it's"},
      {"caf\xC3\xA9 \xFF", "caf\xC3\xA9 \xFF"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(EscapeHtml(c.in), c.want) << c.in;
}

TEST(PageLines, HeadingAndLinkPutTheirTextsInPlace) {
  EXPECT_EQ(HeadingHtml("Q&A"),
            "<p><font size=5><strong>Q&amp;A</strong></font></p>");
  // The link text comes first in the call, second in the line.
  EXPECT_EQ(LinkHtml("Tom & Jerry", "http://x/?a=1&b=\"2\""),
            "<p><a href=\"http://x/?a=1&amp;b=&quot;2&quot;\">Tom &amp; "
            "Jerry</a></p>");
  EXPECT_EQ(LinkHtml("%s", "%s%d"), "<p><a href=\"%s%d\">%s</a></p>");
}

// A Generate over a fake tree into a fake output.
struct GenerateRun {
  FakeDisk disk;
  FakeOutput output;
  ListingLines listing;
  bool generate_mode = false;
  HtmlWriter html_out{output, generate_mode};

  void Generate(const std::string& fav_dir = "fav") {
    favorites::Generate(html_out, "page.htm", fav_dir, disk, listing);
  }
};

TEST(Generate, WorkedExamplePage) {
  GenerateRun run;
  run.disk.AddFile("fav/Start.url", "https://start.example/");
  run.disk.AddDir("fav/Empty");
  run.disk.AddFile("fav/Links/Mail.url", "https://mail.example/?a=1&b=2");
  run.disk.AddFile("fav/Links/Tools/Paint.url", "N/A");
  run.Generate();
  EXPECT_EQ(run.output.contents,
            "<html><head><title>My Favorites</title>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
            "</head>\r\n"
            "<p><font size=5><strong>Tools</strong></font></p>\r\n"
            "<p><a href=\"N/A\">Paint</a></p>\r\n"
            "<p><font size=5><strong>Links</strong></font></p>\r\n"
            "<p><a href=\"https://mail.example/?a=1&amp;b=2\">Mail</a></p>\r\n"
            "<p><font size=5><strong>Miscellaneous</strong></font></p>\r\n"
            "<p><a href=\"https://start.example/\">Start</a></p>\r\n"
            "</body></html>\r\n");
  EXPECT_FALSE(run.generate_mode);
  EXPECT_TRUE(run.listing.lines.empty());
  EXPECT_EQ(run.output.open_files, 0);
}

TEST(Generate, EmptyTreeGivesHeadAndTailOnly) {
  GenerateRun run;
  run.Generate("missing");
  EXPECT_EQ(run.output.contents,
            std::string(kPageHead1) + "\r\n" + std::string(kPageCharset) +
                "\r\n" + std::string(kPageHead2) + "\r\n" +
                std::string(kPageTail) + "\r\n");
  // The tail's line fills the first block; the rest goes at the close.
  EXPECT_EQ(run.output.writes.size(), 2u);
}

TEST(Generate, ModeIsTrueOnlyWhileTheWalkRuns) {
  struct Watching : FakeDisk {
    const bool* mode = nullptr;
    std::vector<bool> seen;
    std::string ReadShortcutURL(const std::string& path) override {
      seen.push_back(*mode);
      return FakeDisk::ReadShortcutURL(path);
    }
  };
  auto disk = std::make_unique<Watching>();
  disk->AddFile("fav/a.url", "u");
  FakeOutput output;
  ListingLines listing;
  bool generate_mode = false;
  disk->mode = &generate_mode;
  HtmlWriter html_out(output, generate_mode);
  Generate(html_out, "p.htm", "fav", *disk, listing);
  EXPECT_EQ(disk->seen, std::vector<bool>{true});
  EXPECT_FALSE(generate_mode);
}

TEST(HtmlWriter, CloseHTMLReleasesTheFileWhenItFails) {
  const struct {
    const char* what;
    int fail_write;
    int close_error;
  } kCases[] = {{"the last block", 2, 0}, {"the close itself", 0, 1117}};
  for (const auto& c : kCases) {
    FakeOutput output;
    output.fail_write = c.fail_write;
    output.close_error = c.close_error;
    bool generate_mode = false;
    HtmlWriter html_out(output, generate_mode);
    html_out.OpenHTML("page.htm");
    html_out.WriteLink("a", "u");  // fills the first block: one write
    EXPECT_THROW(html_out.CloseHTML(), EInOutError) << c.what;
    EXPECT_FALSE(generate_mode) << c.what;
    EXPECT_EQ(output.open_files, 0) << c.what;
    // The writer is free for the next page.
    output.fail_write = output.close_error = 0;
    html_out.OpenHTML("page.htm");
    html_out.CloseHTML();
    EXPECT_EQ(output.contents, std::string(kPageHead1) + "\r\n" +
                                   std::string(kPageCharset) + "\r\n" +
                                   std::string(kPageHead2) + "\r\n" +
                                   std::string(kPageTail) + "\r\n")
        << c.what;
  }
}

TEST(Generate, FailingCreateRaisesAndLeavesModeDown) {
  GenerateRun run;
  run.output.create_error = 5;
  try {
    run.Generate();
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.code(), 5);
    EXPECT_STREQ(e.what(), "File access denied");
  }
  EXPECT_FALSE(run.generate_mode);
  EXPECT_TRUE(run.disk.log.empty());  // the walk never started
}

// A Generate of the favorites at `fav` into the real file `out`: the error
// code, 0 for none, or kLeftBehind when it left the flag up or a file open.
// Usable in a child process, whose checks count only through what it returns.
constexpr int kLeftBehind = 250;
int GenerateOnDiskInto(const std::string& fav, const std::string& out) {
  bool generate_mode = false;
  HtmlWriter html_out(SystemOutput(), generate_mode);
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  ListingLines listing;
  const int fds = pindrel_testing::OpenFdCount();
  int code = 0;
  try {
    Generate(html_out, out, fav, *disk, listing);
  } catch (const EInOutError& e) {
    code = e.code();
  }
  if (generate_mode || pindrel_testing::OpenFdCount() != fds) return kLeftBehind;
  return code;
}

// The same sequence on real files.
class GenerateOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "fav/a.url", pindrel_testing::ShortcutText("https://a.example/"));
  }
  int GenerateInto(const std::string& out) { return GenerateOnDiskInto(dir_ / "fav", out); }
  TempDir dir_;
};

constexpr const char* kPage =
    "<html><head><title>My Favorites</title>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
    "</head>\r\n"
    "<p><font size=5><strong>Miscellaneous</strong></font></p>\r\n"
    "<p><a href=\"https://a.example/\">a</a></p>\r\n</body></html>\r\n";

TEST_F(GenerateOnDisk, ReplacesALongerFileWhole) {
  const std::string out = dir_ / "page.htm";
  WriteFile(out, std::string(5000, 'z'));
  EXPECT_EQ(GenerateInto(out), 0);
  EXPECT_EQ(ReadFile(out), kPage);
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST_F(GenerateOnDisk, FailedCreatesRaiseTheirCodesAndChangeNothing) {
  WriteFile(dir_ / "folder.htm/inside", "kept");
  ASSERT_EQ(mkfifo((dir_ / "fifo.htm").c_str(), 0600), 0);
  const struct { std::string path; int code; } kCases[] = {
      {dir_ / "missing/page.htm", 3},
      {dir_ / "fav/a.url/page.htm", 3},   // a file where a folder should be
      {dir_ / "folder.htm", 5},
      {dir_ / "fifo.htm", 55},            // no reader: an error, not a hang
      {dir_ / (std::string(300, 'n') + ".htm"), 206},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(GenerateInto(c.path), c.code) << c.path;
  }
  EXPECT_EQ(ReadFile(dir_ / "folder.htm/inside"), "kept");
  EXPECT_EQ(ReadFile(dir_ / "fav/a.url"),
            pindrel_testing::ShortcutText("https://a.example/"));
  struct stat st;
  ASSERT_EQ(stat((dir_ / "fifo.htm").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_NE(access((dir_ / "missing").c_str(), F_OK), 0);
  EXPECT_EQ(access((dir_ / (std::string(300, 'n') + ".htm")).c_str(), F_OK), -1);
}

// Permissions, which root does not feel: run as an unprivileged user.
TEST_F(GenerateOnDisk, RefusedPermissionsLeaveFilesAlone) {
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir_ / "fav").c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir_ / "fav/a.url").c_str(), 0644), 0);
  const std::string read_only = dir_ / "ro.htm";
  WriteFile(read_only, "keep me");
  const std::string locked = dir_ / "locked";
  pindrel_testing::MakeDirs(locked);
  ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(read_only.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(locked.c_str(), 65534, 65534), 0);
  }
  const struct { std::string path; int code; } kCases[] = {
      {read_only, 5},
      {locked + "/page.htm", 5},
  };
  for (const auto& c : kCases) {
    const int status = pindrel_testing::RunUnprivileged([&] { return GenerateInto(c.path); });
    ASSERT_NE(status, pindrel_testing::kCouldNotDropPrivileges)
        << "could not drop privileges to run " << c.path;
    EXPECT_EQ(status, c.code) << c.path;
  }
  EXPECT_EQ(ReadFile(read_only), "keep me");
  EXPECT_NE(access((locked + "/page.htm").c_str(), F_OK), 0);
}

TEST_F(GenerateOnDisk, FullDiskIsAnError) {
  // /dev/full is a character device: the head is written at its line end.
  EXPECT_EQ(GenerateInto("/dev/full"), 101);
  EXPECT_STREQ(EInOutError(101).what(), "Disk full");
}

// A Generate whose k-th write fails, through either seam: the error carries
// its code, the output holds exactly the whole blocks written before, the
// file is released and the flag is down, and the next Generate succeeds.
// On disk the failing write is a real partial one (the file size limit cuts
// it), so the block it began is taken back from the file itself.
class FailedWrite : public ::testing::TestWithParam<std::string> {
 protected:
  struct Outcome {
    int code = 0;
    std::string kept;
  };

  void SetUp() override {
    for (int i = 0; i < 12; ++i) {
      // Names that the disk's sorted order keeps in the fake's order.
      const std::string name = "fav/site" + std::to_string(10 + i) + ".url";
      const std::string url = "https://example.org/" + std::string(20, 'p');
      disk_.AddFile(name, url);
      WriteFile(dir_ / name, pindrel_testing::ShortcutText(url));
    }
  }

  // The page as a successful Generate writes it, and the number of writes.
  std::string Page(size_t* writes) {
    FakeOutput output;
    ListingLines listing;
    bool generate_mode = false;
    HtmlWriter html_out(output, generate_mode);
    Generate(html_out, "page.htm", "fav", disk_, listing);
    *writes = output.writes.size();
    return output.contents;
  }

  // `size` is how many bytes the k-th write takes.
  Outcome FailAt(size_t k, size_t size) {
    return GetParam() == "fake" ? FailInFake(k) : FailOnDisk(k, size);
  }

  Outcome FailInFake(size_t k) {
    FakeOutput output;
    output.fail_write = static_cast<int>(k);
    ListingLines listing;
    bool generate_mode = false;
    HtmlWriter html_out(output, generate_mode);
    Outcome o;
    try {
      Generate(html_out, "page.htm", "fav", disk_, listing);
    } catch (const EInOutError& e) {
      o.code = e.code();
    }
    if (generate_mode || output.open_files != 0) o.code = -1;
    o.kept = output.contents;
    output.fail_write = 0;
    Generate(html_out, "page.htm", "fav", disk_, listing);
    return o;
  }

  Outcome FailOnDisk(size_t k, size_t size) {
    const std::string out = dir_ / "page.htm";
    auto generate = [&] { return GenerateOnDiskInto(dir_ / "fav", out); };
    Outcome o;
    // The limit falls partway into the k-th write.
    o.code = pindrel_testing::RunChild(
        generate, {false, static_cast<rlim_t>((k - 1) * 128 + size / 2)});
    o.kept = ReadFile(out);
    EXPECT_EQ(generate(), 0) << k;
    return o;
  }

  FakeDisk disk_;
  TempDir dir_;
};

TEST_P(FailedWrite, KeepsWholeBlocksReleasesTheFileAndRaises) {
  size_t writes = 0;
  const std::string page = Page(&writes);
  ASSERT_GE(writes, 4u);
  const int want_code = GetParam() == "fake" ? 112 : 223;  // 223: EFBIG
  for (size_t k = 1; k <= writes; ++k) {  // the last write is the close's
    const Outcome o = FailAt(k, std::min<size_t>(128, page.size() - (k - 1) * 128));
    EXPECT_EQ(o.code, want_code) << k;
    EXPECT_EQ(o.kept, page.substr(0, (k - 1) * 128)) << k;
  }
  if (GetParam() == "disk") {
    EXPECT_EQ(ReadFile(dir_ / "page.htm"), page);
  }
}

INSTANTIATE_TEST_SUITE_P(BothSeams, FailedWrite,
                         ::testing::Values("fake", "disk"),
                         [](const auto& param_info) { return param_info.param; });

TEST_F(GenerateOnDisk, LongPathIsUsedWhole) {
  std::string folder = dir_.path();
  while (folder.size() < 600) folder += "/" + std::string(100, 'd');
  pindrel_testing::MakeDirs(folder);
  const std::string out = folder + "/page.htm";
  EXPECT_EQ(GenerateInto(out), 0);
  EXPECT_EQ(ReadFile(out), kPage);
}

}  // namespace
}  // namespace favorites
