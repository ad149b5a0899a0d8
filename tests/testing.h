// Shared test helpers: a temporary folder, file helpers, and fakes of the
// directory search and of the output seam.
#ifndef PINDREL_TESTS_TESTING_H_
#define PINDREL_TESTS_TESTING_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disk.h"
#include "output_file.h"
#include "process.h"
#include "scan_dir.h"

namespace pindrel_testing {

// A fresh folder under $TMPDIR or /tmp (on Windows, the user's temporary
// folder), removed with all it holds when the object goes, permissions or
// attributes or not.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative.
  std::string operator/(std::string_view relative) const;

 private:
  std::string path_;
};

// Writes `bytes` to `path`, creating the folders above it. These helpers
// take paths of any length, on Windows too.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
// True when there is a file or folder at `path`.
bool Exists(const std::string& path);
// `path`, joined with "/" as the walk joins, as pindrel-cli shows it: with
// "\\" on Windows.
std::string ShownWalkPath(std::string path);
void MakeDirs(const std::string& path);
// How many file descriptors (on Windows, handles) the process has open.
// Wine's count is always 0.
int OpenFdCount();
// Makes `at` a link to the folder `target` (a path relative to the folder
// of `at`, with "/", or an absolute one): a symbolic link, or on Windows,
// failing that, a junction; under wine, whose Win32 calls make neither, a
// symbolic link of the host system, which wine shows as a reparse point.
// Returns false when none can be made here.
bool MakeFolderLink(const std::string& target, const std::string& at);
// True when nothing has `path` open any more: on POSIX systems nothing of
// this process, on Windows nothing at all (an open that shares nothing
// succeeds only then).
bool NothingHolds(const std::string& path);
// Makes the file at `path` `size` bytes long: cut, or grown with a hole.
void SetFileSize(const std::string& path, std::uint64_t size);
// The system's own words, as the program's messages give them, for a name
// that does not exist, and for a file that stands where a folder should.
std::string MissingReason();
std::string NotAFolderReason();
// True when `r` ended as a program does whose reader closed the pipe: by
// SIGPIPE, or on Windows with the status a POSIX shell shows for that, 141.
bool EndedByClosedPipe(const ProcessResult& r);
// A path that CMake wrote into a test as this system names it: unchanged,
// but for a Linux path when the tests run under wine.
std::string FromBuildMachine(const std::string& path);
// The names that one search of `disk` delivers, in its order.
std::vector<std::string> Collect(favorites::Disk& disk,
                                 const std::string& pattern, int attrs);
// The names in `folder`, hidden ones too, sorted, without "." and "..".
std::vector<std::string> NamesIn(const std::string& folder);
// The listing of a Scan of `root` with the machine's own disk.
std::vector<std::string> ScanWithSystemDisk(const std::string& root);
// True when `text` is well-formed UTF-8, as the system's strict decoder
// (iconv, or MultiByteToWideChar on Windows) judges it: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing past U+10FFFF.
bool StrictUtf8(const std::string& text);
// A shortcut file's usual text, CR LF line ends.
std::string ShortcutText(std::string_view url);

// Collects a walk's listing lines.
class ListingLines : public favorites::ListingSink {
 public:
  void AppendLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// Records a walk's page calls as "H:heading" and "L:link text|url".
class PageCalls : public favorites::PageSink {
 public:
  void WriteHeading(std::string_view heading) override {
    calls.push_back("H:" + std::string(heading));
  }
  void WriteLink(std::string_view text, std::string_view url) override {
    calls.push_back("L:" + std::string(text) + "|" + std::string(url));
  }
  std::vector<std::string> calls;
};

// An in-memory tree behind the search interface. Every search delivers "."
// and ".." first (for "*.*"), then the folder's entries in the order they
// were added, after the attribute filter, as the Windows search does. Links
// lead from one path to another, as symbolic links do. Logs "open
// <pattern>", "close <pattern>" and "read <path>".
class FakeDisk : public favorites::Disk {
 public:
  // Adds a folder (and the folders above it). Paths use "/".
  void AddDir(const std::string& path, int attrs = favorites::kAttrDirectory);
  // Adds a file whose reader result is `url`.
  void AddFile(const std::string& path, const std::string& url, int attrs = 0);
  // Adds a link at `path` to `target`, a path as the others are.
  void AddLink(const std::string& path, const std::string& target);
  // Adds a file whose bytes ReadSmallFile() gives.
  void AddTextFile(const std::string& path, const std::string& bytes);

  std::unique_ptr<favorites::DirSearch> Search(const std::string& pattern,
                                               int attrs) override;
  std::string ReadShortcutURL(const std::string& path) override;
  std::optional<favorites::SmallFile> ReadSmallFile(
      const std::string& path, favorites::FileTimes* times) override;
  bool Locate(const std::string& path, std::string* real_path) override;
  favorites::FileTimes Times(const std::string& path) override;
  // "" for a folder of the tree, kNoSuchFolder for anything else.
  std::string FolderProblem(const std::string& path) override;
  static constexpr const char* kNoSuchFolder = "No such folder in the fake";

  // When true, searches tell plain files from folders (DirEntry::maybe_dir),
  // as the system's do, so that a walk enters folders only.
  bool tell_files = false;
  std::vector<std::string> log;
  int open_searches = 0;
  int most_open_searches = 0;
  std::map<std::string, favorites::FileTimes> times;  // by real path

 private:
  struct Entry {
    std::string name;
    int attrs;
    bool is_link = false;
  };
  void AddEntry(const std::string& path, int attrs, bool is_link = false);
  // `path` with every link in it resolved; false for a cycle of links.
  bool Resolve(std::string path, std::string* real) const;

  std::map<std::string, std::vector<Entry>> folders_;
  std::map<std::string, std::string> urls_;
  std::map<std::string, std::string> texts_;
  std::map<std::string, std::string> links_;
};

// The machine's own disk, with a hook that runs at every search a walk
// opens: a test acts in the middle of a walk through it.
class HookedDisk : public favorites::Disk {
 public:
  std::unique_ptr<favorites::DirSearch> Search(const std::string& pattern,
                                               int attrs) override;
  std::string ReadShortcutURL(const std::string& path) override;
  std::optional<favorites::SmallFile> ReadSmallFile(
      const std::string& path, favorites::FileTimes* times) override;
  bool Locate(const std::string& path, std::string* real_path) override;
  favorites::FileTimes Times(const std::string& path) override;
  std::string FolderProblem(const std::string& path) override;

  std::function<void()> on_search;

 private:
  std::unique_ptr<favorites::Disk> disk_ = favorites::MakeSystemDisk();
};

// The machine's own output with faults injected: the n-th Write (1-based)
// of a file fails with `write_error`, having written nothing, or Close fails
// with `close_error` after the file has really been closed (and put in
// place).
class FaultyOutput : public favorites::OutputSystem {
 public:
  std::unique_ptr<favorites::OutputFile> Create(const std::string& name,
                                                favorites::IoStatus* status) override;
  int fail_write = 0;
  int write_error = 112;
  int close_error = 0;
};

// An output seam that records every write and can be told to fail.
class FakeOutput : public favorites::OutputSystem {
 public:
  std::unique_ptr<favorites::OutputFile> Create(const std::string& name,
                                                favorites::IoStatus* status) override;

  // Settings for the next files created.
  int create_error = 0;     // non-zero: Create fails with this code
  int fail_write = 0;       // the n-th Write (1-based) fails with write_error
  int write_error = 112;
  int close_error = 0;      // non-zero: Close fails with this code
  bool char_device = false;

  // What happened.
  std::string name;                 // the name last created
  std::vector<std::string> writes;  // each successful Write's bytes
  std::string contents;             // all of them joined
  int open_files = 0;
  bool closed = false;              // Close() was called
};

}  // namespace pindrel_testing

#endif  // PINDREL_TESTS_TESTING_H_
