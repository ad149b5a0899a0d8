#include "html_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
  EXPECT_EQ(HeadingHtml("").size(), 44u);
  // The link text comes first in the call, second in the line.
  EXPECT_EQ(LinkHtml("Tom & Jerry", "http://x/?a=1&b=\"2\""),
            "<p><a href=\"http://x/?a=1&amp;b=&quot;2&quot;\">Tom &amp; "
            "Jerry</a></p>");
  EXPECT_EQ(LinkHtml("", "").size(), 22u);
  EXPECT_EQ(LinkHtml("%s", "%s%d"), "<p><a href=\"%s%d\">%s</a></p>");
  EXPECT_EQ(kPageHead1.size(), 39u);
  EXPECT_EQ(kPageHead2.size(), 7u);
  EXPECT_EQ(kPageTail.size(), 14u);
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
  EXPECT_EQ(run.output.contents.size(), 66u);
  EXPECT_EQ(run.output.writes.size(), 1u);  // one partial block, at the close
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

// Fails the k-th block write of a page that takes several blocks, and at the
// close: each time the error carries its code, the output holds exactly the
// blocks written before, the file is released and the flag is down.
TEST(Generate, FailureAtEveryWriteReleasesTheFileAndKeepsWholeBlocks) {
  GenerateRun full;
  for (int i = 0; i < 12; ++i) {
    full.disk.AddFile("fav/site" + std::to_string(i) + ".url",
                      "https://example.org/" + std::string(20, 'p'));
  }
  full.Generate();
  const std::string page = full.output.contents;
  const size_t writes = full.output.writes.size();
  ASSERT_GE(writes, 4u);

  for (size_t k = 1; k <= writes + 1; ++k) {
    GenerateRun run;
    run.disk = full.disk;
    const bool at_close = k == writes + 1;
    if (at_close) {
      run.output.close_error = 1117;
    } else {
      run.output.fail_write = static_cast<int>(k);
    }
    try {
      run.Generate();
      FAIL() << "no error at " << k;
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.code(), at_close ? 1117 : 112) << k;
      EXPECT_STREQ(e.what(), at_close ? "I/O error 1117" : "I/O error 112");
    }
    const size_t kept = at_close ? page.size() : (k - 1) * 128;
    EXPECT_EQ(run.output.contents, page.substr(0, kept)) << k;
    EXPECT_FALSE(run.generate_mode) << k;
    EXPECT_EQ(run.output.open_files, 0) << k;
    // The next Generate starts afresh and succeeds.
    run.output.fail_write = 0;
    run.output.close_error = 0;
    run.Generate();
    EXPECT_EQ(run.output.contents, page) << k;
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

// The same sequence on real files.
class GenerateOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "fav/a.url", pindrel_testing::ShortcutText("https://a.example/"));
  }
  // Runs a Generate into `out` and returns the error code, 0 for none.
  int GenerateInto(const std::string& out) {
    bool generate_mode = false;
    HtmlWriter html_out(SystemOutput(), generate_mode);
    std::unique_ptr<Disk> disk = MakeSystemDisk();
    ListingLines listing;
    const int fds = pindrel_testing::OpenFdCount();
    int code = 0;
    try {
      Generate(html_out, out, dir_ / "fav", *disk, listing);
    } catch (const EInOutError& e) {
      code = e.code();
    }
    EXPECT_FALSE(generate_mode);
    EXPECT_EQ(pindrel_testing::OpenFdCount(), fds);
    return code;
  }
  TempDir dir_;
};

constexpr const char* kPage =
    "<html><head><title>My Favorites</title>\r\n</head>\r\n"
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

TEST_F(GenerateOnDisk, FailedCreatesLeaveExistingFilesAlone) {
  pindrel_testing::MakeDirs(dir_ / "folder.htm");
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
  EXPECT_EQ(ReadFile(dir_ / "fav/a.url"),
            pindrel_testing::ShortcutText("https://a.example/"));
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

// Fails the k-th block write of a real page, and its close: each time the
// file on disk holds exactly the blocks written before, the flag is down, no
// descriptor is left open, and the next Generate to the same path succeeds.
TEST_F(GenerateOnDisk, InjectedFaultsLeaveWholeBlocksOnDisk) {
  for (int i = 0; i < 8; ++i) {
    WriteFile(dir_ / "fav/site" + std::to_string(i) + ".url",
              pindrel_testing::ShortcutText("https://example.org/" + std::string(40, 'p')));
  }
  const std::string out = dir_ / "page.htm";
  ASSERT_EQ(GenerateInto(out), 0);
  const std::string page = ReadFile(out);
  const size_t blocks = (page.size() + 127) / 128;  // the last one at the close
  ASSERT_GE(blocks, 5u);
  for (size_t k = 1; k <= blocks + 1; ++k) {
    pindrel_testing::FaultyOutput faults;
    const bool at_close = k == blocks + 1;
    if (at_close) {
      faults.close_error = 1117;
    } else {
      faults.fail_write = static_cast<int>(k);
    }
    bool generate_mode = false;
    HtmlWriter html_out(faults, generate_mode);
    std::unique_ptr<Disk> disk = MakeSystemDisk();
    ListingLines listing;
    const int fds = pindrel_testing::OpenFdCount();
    try {
      Generate(html_out, out, dir_ / "fav", *disk, listing);
      ADD_FAILURE() << "no error at " << k;
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.code(), at_close ? 1117 : 112) << k;
      EXPECT_STREQ(e.what(), at_close ? "I/O error 1117" : "I/O error 112") << k;
    }
    EXPECT_FALSE(generate_mode) << k;
    EXPECT_EQ(pindrel_testing::OpenFdCount(), fds) << k;
    EXPECT_EQ(ReadFile(out), at_close ? page : page.substr(0, (k - 1) * 128)) << k;
    EXPECT_EQ(GenerateInto(out), 0) << k;
    EXPECT_EQ(ReadFile(out), page) << k;
  }
}

TEST_F(GenerateOnDisk, FullDiskIsAnError) {
  // /dev/full is a character device: the head is written at its line end.
  EXPECT_EQ(GenerateInto("/dev/full"), 112);
}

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
