// The directory search on Windows: FindFirstFileExW, FindNextFileW and
// FindClose, with the attribute filter and the pattern applied here.
//
// A search reads its whole folder when it opens and closes the find handle
// at once, so a deep walk holds no handle (and no large-fetch buffer) per
// level. The entries keep the order in which the file system gives them (on
// NTFS, its own name order); nothing is sorted.
//
// The system is always asked for "*" and the pattern is matched here on the
// long name alone: the system's own matching also tries each entry's 8.3
// short name, so that "*.URL" would take "notes.urlx" through an alias such
// as NOTES~1.URL.

#include <windows.h>

#include <utility>
#include <vector>

#include "dir_search.h"
#include "system_disk.h"
#include "win32_text.h"

namespace favorites {
namespace {

// The longest path that the system takes, in UTF-16 units.
constexpr size_t kMaxLongPath = 32767;

// The attributes that leave an entry out unless the search asks for them.
constexpr DWORD kFilteredAttributes = kAttrHidden | kAttrSystem |
                                      kAttrVolumeId | kAttrDirectory;

// Symbolic links and junctions. Other reparse points (cloud placeholders,
// deduplicated files) are ordinary files and folders to the walk. Wine
// gives no tag (0); its only reparse points are symbolic links.
bool IsLink(const WIN32_FIND_DATAW& data) {
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  return data.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
         data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT ||
         data.dwReserved0 == 0;
}

// Codes that mean there is nothing to list, rather than something that
// cannot be read: a name that is missing or is no folder, an empty match.
bool IsNothingThere(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
         code == ERROR_DIRECTORY || code == ERROR_NO_MORE_FILES;
}

// Opens a file or folder for its attributes only, following links; shares
// everything, so that it never stands in anyone's way.
HANDLE OpenForInfo(const std::wstring& native) {
  return CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

// Which folder `native` is: its volume serial number and file index.
std::optional<FolderId> FolderOf(const std::wstring& native) {
  const HANDLE h = OpenForInfo(native);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FolderId> id;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h, &info)) {
    id = FolderId{info.dwVolumeSerialNumber,
                  (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  }
  CloseHandle(h);
  return id;
}

// The path as users see it, for messages: native separators, no long-path
// prefix, no final separator unless it is the root.
std::string Shown(const std::string& path) {
  std::wstring native = WithoutLongPrefix(Win32Path(path));
  if (native.size() > 1 && native.back() == L'\\' &&
      native[native.size() - 2] != L':') {
    native.pop_back();
  }
  return Narrow(native);
}

class SystemDisk : public SystemDiskBase {
 public:
  using SystemDiskBase::SystemDiskBase;

  std::unique_ptr<DirSearch> Search(const std::string& pattern,
                                    int attrs) override {
    SearchStarts(attrs);
    // The empty folder is "\", the root of the current drive.
    const SplitPattern split(pattern);
    std::vector<DirEntry> entries;
    const std::wstring native_folder = Win32Path(split.folder);
    const bool opened =
        ReadFolder(split.folder, native_folder, split.wildcard, attrs, &entries);
    // The walk asks once per folder which folder it is: worked out only then.
    std::function<std::optional<FolderId>()> folder;
    if (opened) folder = [native_folder] { return FolderOf(native_folder); };
    return std::make_unique<ListSearch>(std::move(entries), std::move(folder));
  }

  std::string FolderProblem(const std::string& path) override {
    const std::wstring native = Win32Path(path.empty() ? "/" : path);
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return SystemMessage(GetLastError());
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return SystemMessage(ERROR_DIRECTORY);
    }
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileExW(Win32Path(path + "/*").c_str(), FindExInfoBasic,
                                      &data, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // An empty drive root matches nothing, not even ".".
      return error == ERROR_FILE_NOT_FOUND ? "" : SystemMessage(error);
    }
    FindClose(h);
    return "";
  }

  bool Locate(const std::string& path, std::string* real_path) override {
    const HANDLE h = OpenForInfo(Win32Path(path.empty() ? "/" : path));
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(h, &info) &&
              (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Room for the longest path there is: wine fails with ERROR_MORE_DATA
    // where Windows would tell the size it needs.
    std::wstring final_path(kMaxLongPath + 1, L'\0');
    if (ok) {
      const DWORD n = GetFinalPathNameByHandleW(
          h, final_path.data(), static_cast<DWORD>(final_path.size()),
          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      ok = n != 0 && n < final_path.size();
      final_path.resize(ok ? n : 0);
    }
    CloseHandle(h);
    if (!ok) return false;
    std::wstring real = WithoutLongPrefix(final_path);
    if (real.empty() || real.back() != L'\\') real.push_back(L'\\');
    *real_path = Narrow(real);
    return true;
  }

  FileTimes Times(const std::string& path) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    FileTimes times;
    if (GetFileAttributesExW(Win32Path(path).c_str(), GetFileExInfoStandard,
                             &data)) {
      times.created = UnixSeconds(data.ftCreationTime);
      times.modified = UnixSeconds(data.ftLastWriteTime);
    }
    return times;
  }

 private:
  std::string ShownPath(const std::string& path) const override { return Shown(path); }

  // Returns whether the search opened.
  bool ReadFolder(const std::string& folder, const std::wstring& native_folder,
                  std::string_view wildcard, int attrs,
                  std::vector<DirEntry>* entries) {
    const std::wstring native_pattern = native_folder + L"*";
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileExW(
        native_pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
        nullptr, FIND_FIRST_EX_LARGE_FETCH);
    auto report = [&](DWORD code) {
      if (!IsNothingThere(code)) Report(folder, SystemMessage(code));
    };
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      report(code);
      // An empty drive root has no "." and so matches nothing: it opened.
      return code == ERROR_FILE_NOT_FOUND;
    }
    const DWORD excluded = kFilteredAttributes & ~static_cast<DWORD>(attrs);
    do {
      if ((data.dwFileAttributes & excluded) != 0) continue;
      std::string name = Narrow(data.cFileName);
      if (!MatchesPattern(name, wildcard)) continue;
      DirEntry entry;
      entry.name = std::move(name);
      entry.maybe_dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      entry.is_link = IsLink(data);
      entries->push_back(std::move(entry));
    } while (FindNextFileW(h, &data));
    // An error midway ends the listing like its end would.
    report(GetLastError());
    FindClose(h);
    return true;
  }

};

}  // namespace

std::unique_ptr<FileSystem> MakeSystemFileSystem(ReadProblems* problems) {
  return std::make_unique<SystemDisk>(problems);
}

}  // namespace favorites
