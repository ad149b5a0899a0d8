// The directory search on Windows: the attribute filter, the system's own
// order, matching on long names, folder identity, real paths, links, times
// and the reasons given for what cannot be read.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dir_search.h"
#include "scan_dir.h"
#include "testing.h"
#include "testing_win32.h"
#include "win32_text.h"

namespace favorites {
namespace {

using pindrel_testing::Collect;
using pindrel_testing::MakeDirs;
using pindrel_testing::Native;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;
using Names = std::vector<std::string>;

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SystemDisk, AttributeFilterLeavesOutWhatTheArgumentDoesNotInclude) {
  TempDir dir;
  const struct {
    const char* name;
    DWORD attributes;
    bool folder;
  } kEntries[] = {
      {"plain.url", FILE_ATTRIBUTE_NORMAL, false},
      {"ro.url", FILE_ATTRIBUTE_READONLY, false},
      {"arch.url", FILE_ATTRIBUTE_ARCHIVE, false},
      {"hidden.url", FILE_ATTRIBUTE_HIDDEN, false},
      {"system.url", FILE_ATTRIBUTE_SYSTEM, false},
      {"Folder", 0, true},
      {"HiddenFolder", FILE_ATTRIBUTE_HIDDEN, true},
      {"SystemFolder", FILE_ATTRIBUTE_SYSTEM, true},
  };
  for (const auto& e : kEntries) {
    if (e.folder) {
      MakeDirs(dir / e.name);
    } else {
      WriteFile(dir / e.name, "");
    }
    if (e.attributes != 0) {
      ASSERT_TRUE(pindrel_testing::SetAttributes(dir / e.name, e.attributes)) << e.name;
    }
  }
  const struct {
    int attrs;
    Names want;
  } kCases[] = {
      {0, {"arch.url", "plain.url", "ro.url"}},
      {kAttrReadOnly | kAttrArchive, {"arch.url", "plain.url", "ro.url"}},
      {kAttrHidden, {"arch.url", "hidden.url", "plain.url", "ro.url"}},
      {kAttrSystem, {"arch.url", "plain.url", "ro.url", "system.url"}},
      {kAttrDirectory,
       {".", "..", "Folder", "arch.url", "plain.url", "ro.url"}},
      {kAttrDirectory | kAttrHidden,
       {".", "..", "Folder", "HiddenFolder", "arch.url", "hidden.url",
        "plain.url", "ro.url"}},
      {kAttrAnyFile,
       {".", "..", "Folder", "HiddenFolder", "SystemFolder", "arch.url",
        "hidden.url", "plain.url", "ro.url", "system.url"}},
  };
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  for (const auto& c : kCases) {
    EXPECT_EQ(Sorted(Collect(*disk, dir / "*.*", c.attrs)), c.want) << c.attrs;
  }
}

// Wine reports names that begin with "." as hidden. The walk skips such
// folders anyway, and still lists such shortcuts, as on Windows.
TEST(SystemDisk, DotNamesAreListedAsShortcutsEvenWhereTheyCountAsHidden) {
  TempDir dir;
  WriteFile(dir / "fav/.dot.url", "[InternetShortcut]\r\nURL=u\r\n");
  WriteFile(dir / "fav/.git/in.url", "[InternetShortcut]\r\nURL=no\r\n");
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  if (pindrel_testing::UnderWine()) {
    EXPECT_EQ(Collect(*disk, dir / "fav/*.*", kAttrDirectory), (Names{".", ".."}));
  }
  EXPECT_EQ(pindrel_testing::ScanWithSystemDisk(dir / "fav"), (Names{" .dot", " =  u"}));
}

// Whatever order the file system gives, the search keeps it. Names whose
// order differs between UTF-16 units and UTF-8 bytes (an astral character
// against U+FF21) would show a sort of our own.
TEST(SystemDisk, EntriesComeInTheFileSystemsOwnOrder) {
  TempDir dir;
  for (const char* name :
       {"b.url", "_x.url", "A.url", "\xF0\x90\x80\x80.url", "\xEF\xBC\xA1.url",
        "\xC3\xA9.url", "Z.url", "a b.url"}) {
    WriteFile(dir / name, "");
  }
  Names system_order;
  WIN32_FIND_DATAW data;
  const HANDLE h = FindFirstFileW(Native(dir / "*").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do {
    system_order.push_back(Narrow(data.cFileName));
  } while (FindNextFileW(h, &data));
  FindClose(h);
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  EXPECT_EQ(Collect(*disk, dir / "*.*", kAttrAnyFile), system_order);
}

// "*.URL" is matched on long names only: the system's own matching would
// also try each 8.3 short name, where "notes.urlx" is NOTES~1.URL.
TEST(SystemDisk, PatternMatchesTheLongNameOnly) {
  TempDir dir;
  for (const char* name : {"notes.urlx", "a.url", "B.URL", "long name here.url",
                           "x.url.txt", "urls", "c.UrL"}) {
    WriteFile(dir / name, "");
  }
  MakeDirs(dir / "Folder.URL");
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  EXPECT_EQ(Sorted(Collect(*disk, dir / "*.URL", kAttrAnyFile)),
            (Names{"B.URL", "Folder.URL", "a.url", "c.UrL", "long name here.url"}));
  // Wine makes short names as Windows does on volumes that keep them, and
  // its own "*.URL" search does take notes.urlx: the trap is real here.
  if (pindrel_testing::UnderWine()) {
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW(Native(dir / "*.URL").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    bool system_takes_it = false;
    do {
      system_takes_it |= std::wstring(data.cFileName) == L"notes.urlx";
    } while (FindNextFileW(h, &data));
    FindClose(h);
    EXPECT_TRUE(system_takes_it);
  }
}

std::optional<FolderId> FolderOf(Disk& disk, const std::string& folder) {
  return disk.Search(folder + "/*.*", kAttrDirectory)->Folder();
}

TEST(SystemDisk, FolderIsTheSameForEveryPathToOneFolder) {
  TempDir dir;
  MakeDirs(dir / "one/sub");
  MakeDirs(dir / "two");
  WriteFile(dir / "file.url", "");
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  const std::optional<FolderId> one = FolderOf(*disk, dir / "one");
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(FolderOf(*disk, dir / "ONE"), one);
  EXPECT_EQ(FolderOf(*disk, dir / "one/sub/.."), one);
  EXPECT_EQ(FolderOf(*disk, dir / "one\\"), one);
  EXPECT_NE(FolderOf(*disk, dir / "two"), one);
  EXPECT_NE(FolderOf(*disk, dir / "one/sub"), one);
  EXPECT_EQ(FolderOf(*disk, dir / "missing"), std::nullopt);
  EXPECT_EQ(FolderOf(*disk, dir / "file.url"), std::nullopt);
  if (pindrel_testing::MakeFolderLink("one", dir / "link")) {
    EXPECT_EQ(FolderOf(*disk, dir / "link"), one);
  }
}

TEST(SystemDisk, LocateGivesTheRealPathWithOneFinalSeparator) {
  TempDir dir;
  MakeDirs(dir / "Real/Sub");
  WriteFile(dir / "file.url", "");
  std::string deep = dir / "Real";
  while (deep.size() < 400) deep += "/" + std::string(50, 'd');
  MakeDirs(deep);
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  std::string real;
  ASSERT_TRUE(disk->Locate(dir / "Real", &real));
  EXPECT_EQ(real.back(), '\\');
  EXPECT_NE(real.substr(0, 2), "\\\\") << real;  // no long-path prefix
  EXPECT_EQ(real.find('/'), std::string::npos) << real;
  std::string other;
  for (const std::string& path : {dir / "real", dir / "Real/Sub/..", dir / "Real/"}) {
    ASSERT_TRUE(disk->Locate(path, &other)) << path;
    EXPECT_EQ(other, real) << path;  // the folder's own spelling
  }
  ASSERT_TRUE(disk->Locate(dir / "Real/Sub", &other));
  EXPECT_EQ(other, real + "Sub\\");
  // Wine 8's GetFinalPathNameByHandleW fails past 260 characters
  // (ERROR_MORE_DATA, whatever the buffer); Windows gives the long path.
  if (!pindrel_testing::UnderWine()) {
    ASSERT_TRUE(disk->Locate(deep, &other));
    EXPECT_EQ(other.substr(0, real.size()), real);
    EXPECT_GT(other.size(), 400u);
  }
  EXPECT_FALSE(disk->Locate(dir / "file.url", &other));
  EXPECT_FALSE(disk->Locate(dir / "missing", &other));
  if (pindrel_testing::MakeFolderLink("Real/Sub", dir / "link")) {
    ASSERT_TRUE(disk->Locate(dir / "link", &other));
    EXPECT_EQ(other, real + "Sub\\");
  }
}

TEST(SystemDisk, TimesAreUnixSeconds) {
  TempDir dir;
  const std::string file = dir / "a.url";
  WriteFile(file, "");
  const HANDLE h = CreateFileW(Native(file).c_str(), FILE_WRITE_ATTRIBUTES, 0,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 1,000,000,000 seconds after 1970, in 100-ns ticks since 1601.
  const unsigned long long ticks = (1'000'000'000ULL + 11'644'473'600ULL) * 10'000'000ULL;
  const FILETIME t{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
  CloseHandle(h);
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  const FileTimes times = disk->Times(file);
  EXPECT_EQ(times.modified, 1'000'000'000);
  EXPECT_GT(times.created, 0);
  EXPECT_EQ(disk->Times(dir / "missing").modified, 0);
}

class Problems : public ReadProblems {
 public:
  void CannotRead(const std::string&, const std::string& shown,
                  const std::string& reason) override {
    told.push_back(shown + ": " + reason);
  }
  Names told;
};

// A folder or shortcut that another program holds without sharing cannot
// be read: the walk passes over it, and the reason is the system's own.
// Missing names are no problem.
TEST(SystemDisk, WhatCannotBeReadIsToldInTheSystemsWords) {
  TempDir dir;
  WriteFile(dir / "fav/Locked/a.url", "[InternetShortcut]\r\nURL=a\r\n");
  WriteFile(dir / "fav/held.url", "[InternetShortcut]\r\nURL=h\r\n");
  WriteFile(dir / "fav/ok.url", "[InternetShortcut]\r\nURL=ok\r\n");
  pindrel_testing::HeldByAnotherProcess locked(dir / "fav/Locked", true);
  pindrel_testing::HeldByAnotherProcess held(dir / "fav/held.url", true);
  ASSERT_TRUE(locked.holding() && held.holding());
  Problems problems;
  std::unique_ptr<Disk> disk = MakeSystemDisk(&problems);
  pindrel_testing::ListingLines listing;
  pindrel_testing::PageCalls page;
  const bool generate_mode = false;
  ScanDir("", dir / "fav", 0, ScanContext{*disk, listing, page, generate_mode});
  EXPECT_EQ(listing.lines, (Names{" held", " =  N/A", " ok", " =  ok"}));
  const std::string why = SystemMessage(ERROR_SHARING_VIOLATION);
  const std::string native = Narrow(WithoutLongPrefix(Native(dir / "fav")));
  EXPECT_EQ(problems.told, (Names{native + "\\Locked: " + why,
                                  native + "\\held.url: " + why}));
  problems.told.clear();
  Collect(*disk, dir / "missing/*.*", kAttrDirectory);
  disk->ReadShortcutURL(dir / "missing.url");
  EXPECT_TRUE(problems.told.empty());
}

// A search reads its folder when it opens and keeps no handle: a deep walk
// holds none per level, and nothing is left open.
TEST(SystemDisk, SearchHoldsNoHandleOpen) {
  TempDir dir;
  WriteFile(dir / "a.url", "");
  // The check itself sees a handle that is open.
  WIN32_FIND_DATAW data;
  const HANDLE h = FindFirstFileW(Native(dir / "*").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(pindrel_testing::NothingHolds(dir.path()));
  FindClose(h);
  std::unique_ptr<Disk> disk = MakeSystemDisk();
  std::unique_ptr<DirSearch> search = disk->Search(dir / "*.*", kAttrDirectory);
  EXPECT_TRUE(search->Folder().has_value());
  EXPECT_TRUE(pindrel_testing::NothingHolds(dir.path()));
  std::string real;
  EXPECT_TRUE(disk->Locate(dir.path(), &real));
  disk->Times(dir / "a.url");
  EXPECT_TRUE(pindrel_testing::NothingHolds(dir.path()));
  EXPECT_TRUE(pindrel_testing::NothingHolds(dir / "a.url"));
}

}  // namespace
}  // namespace favorites
