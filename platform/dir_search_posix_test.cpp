// The directory search on Linux: sorted listings, links and limits that
// only POSIX systems show.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dir_search.h"
#include "scan_dir.h"
#include "testing.h"

namespace favorites {
namespace {

using pindrel_testing::ListingLines;
using pindrel_testing::PageCalls;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;
using Names = std::vector<std::string>;
using pindrel_testing::Collect;

std::vector<std::string> Scan(const std::string& root) {
  return pindrel_testing::ScanWithSystemDisk(root);
}

TEST(SystemDisk, SearchesListSortedAndFilterByPattern) {
  TempDir dir;
  for (const char* name : {"b.url", "A.URL", "c.Url", ".url", ".hidden.url",
                           "notes.txt", "Sub"}) {
    WriteFile(dir / name, "");
  }
  unlink((dir / "Sub").c_str());
  pindrel_testing::MakeDirs(dir / "Sub");
  pindrel_testing::MakeDirs(dir / "dir.url");
  ASSERT_EQ(symlink("nowhere", (dir / "broken.url").c_str()), 0);

  std::unique_ptr<Disk> disk = MakeSystemDisk();
  EXPECT_EQ(Collect(*disk, dir.path() + "/*.*", kAttrDirectory),
            (Names{".", "..", ".hidden.url", ".url", "A.URL", "b.url",
                   "broken.url", "c.Url", "dir.url", "notes.txt", "Sub"}));
  EXPECT_EQ(Collect(*disk, dir.path() + "/*.URL", kAttrAnyFile),
            (Names{".hidden.url", ".url", "A.URL", "b.url", "broken.url",
                   "c.Url", "dir.url"}));
}

// Each entry a search delivers, with what it says of its type.
Names Entries(DirSearch& search) {
  Names entries;
  DirEntry entry;
  while (search.Next(&entry)) {
    entries.push_back(entry.name + (entry.maybe_dir ? " dir?" : "") +
                      (entry.is_link ? " link" : ""));
  }
  return entries;
}

// A search answers the other searches of its folder from what it read: each
// gives what a search of its own gives, however far the first had come, and
// the first ends there.
TEST(SystemDisk, SearchAgainGivesWhatASearchOfItsOwnGives) {
  TempDir dir;
  for (const char* name : {"b.url", "A.URL", "c.Url", ".url", "notes.txt"}) {
    WriteFile(dir / name, "");
  }
  pindrel_testing::MakeDirs(dir / "Sub");
  pindrel_testing::MakeDirs(dir / "dir.url");
  ASSERT_EQ(symlink("nowhere", (dir / "broken.url").c_str()), 0);
  ASSERT_EQ(symlink("Sub", (dir / "to sub").c_str()), 0);
  const struct {
    const char* wildcard;
    int attrs;
  } kSearches[] = {{"*.*", kAttrDirectory}, {"*.URL", kAttrAnyFile}, {"*.url", 0},
                   {"?.url", kAttrReadOnly}, {"*", kAttrHidden}};
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  for (const auto& first : kSearches) {
    for (const int taken : {0, 2, 100}) {
      for (const auto& again : kSearches) {
        SCOPED_TRACE(std::string(first.wildcard) + " " + std::to_string(first.attrs) +
                     ", " + std::to_string(taken) + " taken, then " + again.wildcard +
                     " " + std::to_string(again.attrs));
        std::unique_ptr<DirSearch> search =
            disk->Search(dir / first.wildcard, first.attrs);
        const std::optional<FolderId> folder = search->Folder();
        ASSERT_TRUE(folder.has_value());
        DirEntry entry;
        for (int i = 0; i < taken && search->Next(&entry); ++i) {
        }
        std::unique_ptr<DirSearch> reused = search->SearchAgain(again.wildcard, again.attrs);
        ASSERT_NE(reused, nullptr);
        EXPECT_FALSE(search->Next(&entry));
        EXPECT_EQ(reused->Folder(), folder);
        EXPECT_EQ(Entries(*reused), Entries(*disk->Search(dir / again.wildcard, again.attrs)));
      }
    }
  }
}

// A walk of the machine's own disk lists each folder once: a folder's
// shortcuts come from the listing that gave its subfolders.
TEST(SystemDisk, AWalkListsEachFolderOnce) {
  TempDir dir;
  WriteFile(dir / "fav/a.url", "[InternetShortcut]\nURL=a\n");
  WriteFile(dir / "fav/Sub/b.url", "[InternetShortcut]\nURL=b\n");
  WriteFile(dir / "fav/Sub/Deeper/c.url", "[InternetShortcut]\nURL=c\n");
  class Logged : public pindrel_testing::HookedDisk {
   public:
    std::unique_ptr<DirSearch> Search(const std::string& pattern, int attrs) override {
      patterns.push_back(pattern);
      return HookedDisk::Search(pattern, attrs);
    }
    Names patterns;
  } disk;
  ListingLines listing;
  PageCalls page;
  const bool generate_mode = false;
  ScanDir("", dir / "fav", 0, ScanContext{disk, listing, page, generate_mode});
  EXPECT_EQ(listing.lines, (Names{"       *Deeper", "         c", "         =  c",
                                  "   *Sub", "     b", "     =  b", " a", " =  a"}));
  EXPECT_EQ(disk.patterns, (Names{dir / "fav/*.*", dir / "fav/Sub/*.*",
                                  dir / "fav/Sub/Deeper/*.*"}));
}

// A walk reads a folder's shortcuts through the folder, held open while it
// goes through them: a folder replaced between two walks of one disk is
// read anew, a shortcut read apart from a walk by its own path, and nothing
// stays open after a walk.
TEST(SystemDisk, AFolderReplacedBetweenTwoWalksIsReadAnew) {
  TempDir dir;
  WriteFile(dir / "fav/Sub/a.url", "[InternetShortcut]\nURL=first\n");
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  const int open_before = pindrel_testing::OpenFdCount();
  const auto scan = [&] {
    ListingLines listing;
    PageCalls page;
    const bool generate_mode = false;
    ScanDir("", dir / "fav", 0, ScanContext{*disk, listing, page, generate_mode});
    return listing.lines;
  };
  EXPECT_EQ(scan(), (Names{"   *Sub", "     a", "     =  first"}));
  ASSERT_EQ(rename((dir / "fav/Sub").c_str(), (dir / "fav/Was").c_str()), 0);
  WriteFile(dir / "fav/Sub/a.url", "[InternetShortcut]\nURL=second\n");
  EXPECT_EQ(scan(), (Names{"   *Sub", "     a", "     =  second", "   *Was", "     a",
                           "     =  first"}));
  EXPECT_EQ(disk->ReadShortcutURL(dir / "fav/Was/a.url"), "first");
  EXPECT_EQ(disk->ReadShortcutURL(dir / "fav/Sub/a.url"), "second");
  EXPECT_EQ(pindrel_testing::OpenFdCount(), open_before);
}

// The walk of the empty path searches the root folder. Only the root's own
// search is served, so the walk does not go on over the whole disk.
TEST(SystemDisk, EmptyPathSearchesTheRoot) {
  class RootOnly : public pindrel_testing::FakeDisk {
   public:
    std::unique_ptr<DirSearch> Search(const std::string& pattern, int attrs) override {
      patterns.push_back(pattern);
      return patterns.size() == 1 ? system_->Search(pattern, attrs)
                                  : FakeDisk::Search(pattern, attrs);
    }
    std::unique_ptr<Disk> system_ = MakeSystemDisk();
    Names patterns;
  } disk;
  ListingLines listing;
  PageCalls page;
  const bool generate_mode = false;
  ScanDir("", "", 0, ScanContext{disk, listing, page, generate_mode});
  ASSERT_FALSE(disk.patterns.empty());
  EXPECT_EQ(disk.patterns.front(), "/*.*");
  // The root's folders were each walked into: "/tmp" among them.
  EXPECT_NE(std::find(disk.patterns.begin(), disk.patterns.end(), "/tmp/*.*"),
            disk.patterns.end());
}

TEST(SystemDisk, LinkFarmShowsEachFolderWhereItIs) {
  TempDir dir;
  const std::string root = dir / "fav";
  constexpr int kFolders = 6;
  for (int i = 0; i < kFolders; ++i) {
    const std::string folder = root + "/F" + std::to_string(i);
    WriteFile(folder + "/s.url", "[InternetShortcut]\nURL=u\n");
    ASSERT_EQ(symlink("..", (folder + "/up").c_str()), 0);
    for (int j = 0; j < kFolders; ++j) {
      if (j == i) continue;
      const std::string target = "../F" + std::to_string(j);
      ASSERT_EQ(symlink(target.c_str(), (folder + "/to" + std::to_string(j)).c_str()), 0);
    }
  }
  std::vector<std::string> headings;
  for (const std::string& line : Scan(root)) {
    if (line.find('*') != std::string::npos) headings.push_back(line);
  }
  // Every link stays inside the tree: each folder shows once, where it is.
  EXPECT_EQ(headings, (std::vector<std::string>{"   *F0", "   *F1", "   *F2",
                                                "   *F3", "   *F4", "   *F5"}));
}

// The walk ends where paths grow too long for the system, keeping what it
// reached on the way, without running out of stack.
TEST(SystemDisk, TreeDeeperThanThePathLimitEnds) {
  TempDir dir;
  int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  constexpr int kLevels = 2200;  // "/d" each: far past PATH_MAX
  for (int level = 1; level <= kLevels; ++level) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << level;
    const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    if (level == 10 || level == kLevels) {
      const int file = openat(fd, "x.url", O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(file, 0);
      ASSERT_EQ(write(file, "[InternetShortcut]\nURL=u\n", 24), 24);
      close(file);
    }
  }
  close(fd);
  const std::vector<std::string> lines = Scan(dir.path());
  ASSERT_EQ(lines.size(), 3u);  // only the shortcut at level 10
  EXPECT_EQ(lines[0], std::string(38, ' ') + " *d");
}

// A folder that cannot be listed is told once a walk, and again in the
// next walk of the same disk.
TEST(SystemDisk, AnUnreadableFolderIsToldOnceInEveryWalk) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  WriteFile(dir / "fav/Closed/c.url", "[InternetShortcut]\nURL=c\n");
  WriteFile(dir / "fav/Open/o.url", "[InternetShortcut]\nURL=o\n");
  ASSERT_EQ(chmod((dir / "fav").c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "fav/Open").c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "fav/Open/o.url").c_str(), 0644), 0);
  ASSERT_EQ(chmod((dir / "fav/Closed").c_str(), 0), 0);
  const std::string closed = dir / "fav/Closed";
  const int status = pindrel_testing::RunUnprivileged([&] {
    struct Told : ReadProblems {
      void CannotRead(const std::string&, const std::string& shown,
                      const std::string& reason) override {
        told.push_back(shown + ": " + reason);
      }
      Names told;
    } problems;
    std::unique_ptr<Disk> disk = MakeSystemDisk(&problems);
    for (int walk = 0; walk < 2; ++walk) {
      ListingLines listing;
      PageCalls page;
      const bool generate_mode = false;
      ScanDir("", dir / "fav", 0, ScanContext{*disk, listing, page, generate_mode});
    }
    const std::string want = closed + ": Permission denied";
    return problems.told == Names{want, want} ? 0 : 1;
  });
  ASSERT_NE(status, pindrel_testing::kCouldNotDropPrivileges);
  EXPECT_EQ(status, 0);
}

TEST(SystemDisk, SearchHoldsNoDescriptorOpen) {
  TempDir dir;
  WriteFile(dir / "a.url", "");
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  const int before = pindrel_testing::OpenFdCount();
  std::unique_ptr<DirSearch> search = disk->Search(dir.path() + "/*.*", kAttrDirectory);
  EXPECT_EQ(pindrel_testing::OpenFdCount(), before);
}

}  // namespace
}  // namespace favorites
