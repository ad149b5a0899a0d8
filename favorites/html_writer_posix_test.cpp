// The page on real files with POSIX calls: permissions, FIFOs, file size
// limits and descriptor counts.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "html_writer.h"
#include "in_out_error.h"
#include "generate_on_disk.h"
#include "testing.h"

namespace favorites {
namespace {

using pindrel_testing::FakeDisk;
using pindrel_testing::FakeOutput;
using pindrel_testing::ListingLines;
using pindrel_testing::ReadFile;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;

using pindrel_testing::GenerateOnDisk;
using pindrel_testing::GenerateOnDiskInto;

// A new page gets the mode that the umask leaves of 0666.
TEST_F(GenerateOnDisk, ANewPageTakesTheUmask) {
  const std::string out = dir_ / "page.htm";
  EXPECT_EQ(GenerateInto(out), 0);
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
  // A page that may be written in a folder that takes no new file is
  // written where it is.
  const std::string open_page = locked + "/open.htm";
  WriteFile(open_page, "write me");
  ASSERT_EQ(chmod(open_page.c_str(), 0666), 0);
  // Someone else's page that may be written, in a folder with the sticky bit
  // (as /tmp), where no rename may replace it: written where it is.
  const std::string shared = dir_ / "shared";
  pindrel_testing::MakeDirs(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string team_page = shared + "/team.htm";
  WriteFile(team_page, "write me");
  ASSERT_EQ(chmod(team_page.c_str(), 0666), 0);
  ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(read_only.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(locked.c_str(), 65534, 65534), 0);
  }
  const struct { std::string path; int code; } kCases[] = {
      {read_only, 5},
      {locked + "/page.htm", 5},
      {open_page, 0},
      {team_page, 0},
  };
  for (const auto& c : kCases) {
    const int status = pindrel_testing::RunUnprivileged([&] { return GenerateInto(c.path); });
    ASSERT_NE(status, pindrel_testing::kCouldNotDropPrivileges)
        << "could not drop privileges to run " << c.path;
    EXPECT_EQ(status, c.code) << c.path;
  }
  EXPECT_EQ(ReadFile(read_only), "keep me");
  EXPECT_NE(access((locked + "/page.htm").c_str(), F_OK), 0);
  EXPECT_EQ(ReadFile(open_page), pindrel_testing::kOneLinkPage);
  EXPECT_EQ(ReadFile(team_page), pindrel_testing::kOneLinkPage);
  EXPECT_EQ(pindrel_testing::NamesIn(shared), std::vector<std::string>{"team.htm"});
  EXPECT_EQ(pindrel_testing::NamesIn(dir_.path()),
            (std::vector<std::string>{"fav", "locked", "ro.htm", "shared"}));
  EXPECT_EQ(pindrel_testing::NamesIn(locked), std::vector<std::string>{"open.htm"});
}

// The page that a Generate replaces keeps its mode and, where the system
// lets us, its owner; a symbolic link stays, and the file it leads to
// (through other links, relative to the link's own folder) gets the page. A
// dangling link makes its file.
TEST_F(GenerateOnDisk, AReplacedPageKeepsItsModeItsOwnerAndItsLinks) {
  const std::string page = dir_ / "page.htm";
  WriteFile(page, "old page");
  ASSERT_EQ(chmod(page.c_str(), 0640), 0);
  // As root the owner too; otherwise the group, which the owner may give.
  const uid_t owner = geteuid() == 0 ? 65534 : geteuid();
  const gid_t group = geteuid() == 0 ? 65534 : getegid();
  ASSERT_EQ(chown(page.c_str(), owner, group), 0);
  EXPECT_EQ(GenerateInto(page), 0);
  EXPECT_EQ(ReadFile(page), pindrel_testing::kOneLinkPage);
  struct stat st;
  ASSERT_EQ(stat(page.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);

  WriteFile(dir_ / "real/a.htm", "old a");
  WriteFile(dir_ / "real/b.htm", "old b");
  pindrel_testing::MakeDirs(dir_ / "sub");
  const struct {
    const char* link;
    std::string target;  // what the link says
    const char* file;    // what gets the page
  } kCases[] = {
      {"rel.htm", "real/a.htm", "real/a.htm"},
      {"abs.htm", dir_ / "real/b.htm", "real/b.htm"},
      {"chain.htm", "rel.htm", "real/a.htm"},
      {"sub/up.htm", "../real/b.htm", "real/b.htm"},
      {"dangling.htm", "real/new.htm", "real/new.htm"},
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(symlink(c.target.c_str(), (dir_ / c.link).c_str()), 0) << c.link;
  }
  for (const auto& c : kCases) {
    WriteFile(dir_ / "real/a.htm", "old a");
    WriteFile(dir_ / "real/b.htm", "old b");
    EXPECT_EQ(GenerateInto(dir_ / c.link), 0) << c.link;
    EXPECT_EQ(ReadFile(dir_ / c.file), pindrel_testing::kOneLinkPage) << c.link;
    char target[4096];
    const ssize_t n = readlink((dir_ / c.link).c_str(), target, sizeof target);
    EXPECT_EQ(std::string(target, n > 0 ? static_cast<size_t>(n) : 0), c.target) << c.link;
  }
  EXPECT_EQ(pindrel_testing::NamesIn(dir_ / "real"),
            (std::vector<std::string>{"a.htm", "b.htm", "new.htm"}));
  EXPECT_EQ(pindrel_testing::NamesIn(dir_ / "sub"), std::vector<std::string>{"up.htm"});
}

TEST_F(GenerateOnDisk, FullDiskIsAnError) {
  // /dev/full is a character device: the head is written at its line end.
  EXPECT_EQ(GenerateInto("/dev/full"), 101);
  EXPECT_STREQ(EInOutError(101).what(), "Disk full");
}

// A Generate whose k-th write fails, through either seam: the error carries
// its code, the file is released and the flag is down, and the next
// Generate succeeds. The fake output holds exactly the whole blocks written
// before; on disk, where the failing write is a real partial one (the file
// size limit cuts it), the page that was there stays as it was, with
// nothing left beside it.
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
    WriteFile(out, kOldPage);
    Outcome o;
    // The limit falls partway into the k-th write.
    o.code = pindrel_testing::RunChild(
        generate, {false, static_cast<std::uint64_t>((k - 1) * 128 + size / 2)});
    o.kept = ReadFile(out);
    EXPECT_EQ(pindrel_testing::NamesIn(dir_.path()),
              (std::vector<std::string>{"fav", "page.htm"}))
        << k;
    EXPECT_EQ(generate(), 0) << k;
    return o;
  }

  static constexpr const char* kOldPage = "the page before";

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
    EXPECT_EQ(o.kept, GetParam() == "fake" ? page.substr(0, (k - 1) * 128) : kOldPage) << k;
  }
  if (GetParam() == "disk") {
    EXPECT_EQ(ReadFile(dir_ / "page.htm"), page);
  }
}

INSTANTIATE_TEST_SUITE_P(BothSeams, FailedWrite,
                         ::testing::Values("fake", "disk"),
                         [](const auto& param_info) { return param_info.param; });

}  // namespace
}  // namespace favorites
