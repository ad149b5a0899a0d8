#include "testing.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace pindrel_testing {

std::string ShortcutText(std::string_view url) {
  return "[DEFAULT]\r\nBASEURL=" + std::string(url) +
         "\r\n[InternetShortcut]\r\nURL=" + std::string(url) +
         "\r\nIDList=\r\nIconIndex=0\r\n";
}

// Keeps the order in which the search delivers the names; the search is closed on return.
std::vector<std::string> Collect(favorites::Disk& disk,
                                 const std::string& pattern, int attrs) {
  std::vector<std::string> names;
  std::unique_ptr<favorites::DirSearch> search = disk.Search(pattern, attrs);
  favorites::DirEntry entry;
  while (search->Next(&entry)) names.push_back(entry.name);
  return names;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::unique_ptr<favorites::Disk> disk = favorites::MakeSystemDisk();
  std::vector<std::string> names;
  for (std::string& name : Collect(*disk, folder + "/*.*", favorites::kAttrAnyFile)) {
    // The pattern *.* brings the two dot entries along. They are dropped and the rest sorted, so
    // that results do not depend on the file system's order.
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ScanWithSystemDisk(const std::string& root) {
  std::unique_ptr<favorites::Disk> disk = favorites::MakeSystemDisk();
  ListingLines listing;
  PageCalls page;
  const bool generate_mode = false;
  favorites::ScanDir("", root, 0,
                     favorites::ScanContext{*disk, listing, page, generate_mode});
  return listing.lines;
}

std::unique_ptr<favorites::DirSearch> HookedDisk::Search(const std::string& pattern,
                                                         int attrs) {
  // Runs before the real search opens, so a test can change the folder just ahead of it. An empty
  // hook is skipped.
  if (on_search) on_search();
  return disk_->Search(pattern, attrs);
}

std::string HookedDisk::ReadShortcutURL(const std::string& path) {
  return disk_->ReadShortcutURL(path);
}

std::optional<favorites::SmallFile> HookedDisk::ReadSmallFile(
    const std::string& path, favorites::FileTimes* times) {
  return disk_->ReadSmallFile(path, times);
}

bool HookedDisk::Locate(const std::string& path, std::string* real_path) {
  return disk_->Locate(path, real_path);
}

favorites::FileTimes HookedDisk::Times(const std::string& path) {
  return disk_->Times(path);
}

std::string HookedDisk::FolderProblem(const std::string& path) {
  return disk_->FolderProblem(path);
}

namespace {

// One search over a list fixed when it was opened: later additions to the disk do not show up in
// it. Its destruction counts as the close, which is logged and lowers open_searches.
class FakeSearch : public favorites::DirSearch {
 public:
  FakeSearch(FakeDisk& disk, std::string pattern,
             std::vector<favorites::DirEntry> entries,
             std::optional<favorites::FolderId> folder)
      : disk_(disk),
        pattern_(std::move(pattern)),
        entries_(std::move(entries)),
        folder_(folder) {}
  ~FakeSearch() override {
    disk_.log.push_back("close " + pattern_);
    --disk_.open_searches;
  }
  bool Next(favorites::DirEntry* out) override {
    // At the end *out keeps its last value.
    if (next_ >= entries_.size()) return false;
    *out = entries_[next_++];
    return true;
  }
  std::optional<favorites::FolderId> Folder() const override { return folder_; }

 private:
  FakeDisk& disk_;
  std::string pattern_;
  std::vector<favorites::DirEntry> entries_;
  size_t next_ = 0;
  std::optional<favorites::FolderId> folder_;
};

// A path without a slash has the empty string as its parent, and so has one whose only slash comes
// first.
std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Leaf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Makes missing parents first, through AddDir, which calls back here. Adding "fav/x/a.url" to an
// empty disk enters "fav" under the empty parent, then "x" in "fav", then "a.url" in "fav/x".
// Entries keep the order in which they were added.
void FakeDisk::AddEntry(const std::string& path, int attrs, bool is_link) {
  const std::string parent = Parent(path);
  if (!parent.empty() && !folders_.count(parent)) AddDir(parent);
  folders_[parent].push_back(Entry{Leaf(path), attrs, is_link});
}

void FakeDisk::AddDir(const std::string& path, int attrs) {
  // A folder already there keeps its attributes and gets no second entry in its parent.
  if (folders_.count(path)) return;
  // Creates the folder's empty list, so that a folder with nothing in it can be found as well.
  folders_[path];
  AddEntry(path, attrs | favorites::kAttrDirectory);
}

void FakeDisk::AddFile(const std::string& path, const std::string& url,
                       int attrs) {
  AddEntry(path, attrs);
  urls_[path] = url;
}

// The target is only stored, not checked, so a link may point to nothing or into a loop.
void FakeDisk::AddLink(const std::string& path, const std::string& target) {
  AddEntry(path, 0, true);
  links_[path] = target;
}

void FakeDisk::AddTextFile(const std::string& path, const std::string& bytes) {
  AddEntry(path, 0);
  texts_[path] = bytes;
}

// Tries the prefixes of the path from the shortest, replaces the first that is a link and starts
// over, since the target may hold links too. With "fav/l" linked to "other", "fav/l/a.url" becomes
// "other/a.url". A path needs one pass without a replacement to succeed, so 39 links in a row
// resolve and 40, or a loop, give false with *real left alone.
bool FakeDisk::Resolve(std::string path, std::string* real) const {
  for (int hops = 0; hops < 40; ++hops) {
    bool replaced = false;
    for (size_t end = path.find('/');; end = path.find('/', end + 1)) {
      const std::string prefix = path.substr(0, end);
      auto it = links_.find(prefix);
      if (it != links_.end()) {
        path = it->second +
               (end == std::string::npos ? std::string() : path.substr(end));
        replaced = true;
        break;
      }
      // The whole path has been tried as the last prefix, so a link in the final place is followed
      // too.
      if (end == std::string::npos) break;
    }
    if (!replaced) {
      *real = path;
      return true;
    }
  }
  return false;
}

std::unique_ptr<favorites::DirSearch> FakeDisk::Search(
    const std::string& pattern, int attrs) {
  log.push_back("open " + pattern);
  // Counted even if the folder turns out to be missing, because a FakeSearch is returned in that
  // case too and its destructor takes the count back.
  most_open_searches = std::max(most_open_searches, ++open_searches);
  std::string folder;
  const std::string wildcard = Leaf(pattern);
  std::vector<favorites::DirEntry> out;
  std::optional<favorites::FolderId> id;
  // Only the folder part is resolved; the wildcard after the last slash is matched against names
  // further down.
  auto it = Resolve(Parent(pattern), &folder) ? folders_.find(folder)
                                               : folders_.end();
  if (it != folders_.end()) {
    // The folder's position in the map serves as its identity, so two paths that reach it through
    // different links get the same id. Adding folders between searches may shift it.
    id = favorites::FolderId{
        1, static_cast<std::uint64_t>(std::distance(folders_.begin(), it))};
    // A copy, so the dot entries put in front below do not end up in the stored folder.
    std::vector<Entry> entries = it->second;
    if (wildcard == "*.*") {
      entries.insert(entries.begin(), {Entry{".", favorites::kAttrDirectory},
                                       Entry{"..", favorites::kAttrDirectory}});
    }
    constexpr int kFiltered = favorites::kAttrHidden | favorites::kAttrSystem |
                              favorites::kAttrVolumeId |
                              favorites::kAttrDirectory;
    for (const Entry& e : entries) {
      // Leaves out an entry that has one of the four filtered attributes without attrs asking for
      // it. A hidden folder thus needs both the hidden and the directory bit, while attributes
      // outside the four make no difference.
      if ((e.attrs & kFiltered & ~attrs) != 0) continue;
      if (!favorites::MatchesPattern(e.name, wildcard)) continue;
      const bool is_dir = (e.attrs & favorites::kAttrDirectory) != 0;
      // With tell_files set, the second value is false for plain files alone; without it, it is
      // true for every entry.
      out.push_back(favorites::DirEntry{e.name, !tell_files || is_dir || e.is_link,
                                        e.is_link});
    }
  }
  return std::make_unique<FakeSearch>(*this, pattern, std::move(out), id);
}

// The log gets the path as asked for, before links are followed. A path that does not resolve and
// one without a stored address both give "N/A".
std::string FakeDisk::ReadShortcutURL(const std::string& path) {
  log.push_back("read " + path);
  std::string real;
  if (!Resolve(path, &real)) return "N/A";
  auto it = urls_.find(real);
  return it == urls_.end() ? "N/A" : it->second;
}

// The times are filled in before the text is looked up, so the caller has them even when the
// result is empty.
std::optional<favorites::SmallFile> FakeDisk::ReadSmallFile(
    const std::string& path, favorites::FileTimes* file_times) {
  log.push_back("read " + path);
  *file_times = Times(path);
  std::string real;
  if (!Resolve(path, &real)) return std::nullopt;
  auto it = texts_.find(real);
  if (it == texts_.end()) return std::nullopt;
  return favorites::SmallFile{it->second, true};
}

// Succeeds for folders only and gives the resolved path with a slash at its end; on failure
// *real_path is left alone.
bool FakeDisk::Locate(const std::string& path, std::string* real_path) {
  std::string real;
  if (!Resolve(path, &real) || !folders_.count(real)) return false;
  *real_path = real + "/";
  return true;
}

std::string FakeDisk::FolderProblem(const std::string& path) {
  std::string real;
  return Locate(path, &real) ? "" : kNoSuchFolder;
}

favorites::FileTimes FakeDisk::Times(const std::string& path) {
  std::string real;
  if (!Resolve(path, &real)) return {};
  // Times are looked up under the resolved path, so a test sets them for a link's target, not for
  // the link.
  auto it = times.find(real);
  return it == times.end() ? favorites::FileTimes{} : it->second;
}

namespace {

// Lowers open_files exactly once, in Close() or, for a file dropped without it, in the destructor;
// released_ tells which.
class FakeFile : public favorites::OutputFile {
 public:
  explicit FakeFile(FakeOutput& out) : out_(out) { ++out_.open_files; }
  ~FakeFile() override {
    if (!released_) --out_.open_files;
  }
  favorites::IoStatus Write(std::string_view data) override {
    // Counting starts at 1, so a fail_write of 1 fails the first write and 0 fails none. The
    // failed write is not recorded, and those after it go through again.
    if (++count_ == out_.fail_write) return {out_.write_error, ""};
    out_.writes.emplace_back(data);
    out_.contents.append(data);
    return {};
  }
  favorites::IoStatus Close() override {
    // The file counts as closed and released even when close_error is reported.
    out_.closed = true;
    released_ = true;
    --out_.open_files;
    return {out_.close_error, ""};
  }
  bool IsCharDevice() const override { return out_.char_device; }

 private:
  FakeOutput& out_;
  int count_ = 0;
  bool released_ = false;
};

}  // namespace

std::unique_ptr<favorites::OutputFile> FakeOutput::Create(
    const std::string& file_name, favorites::IoStatus* status) {
  // A failed Create leaves the record of the previous file in place; a successful one clears it,
  // so writes and contents belong to the latest file.
  if (create_error != 0) {
    *status = {create_error, ""};
    return nullptr;
  }
  name = file_name;
  writes.clear();
  contents.clear();
  closed = false;
  return std::make_unique<FakeFile>(*this);
}

namespace {

// Wraps a real file. The write chosen to fail does not reach it, so the file on disk holds just
// what the other writes brought.
class FaultyFile : public favorites::OutputFile {
 public:
  FaultyFile(std::unique_ptr<favorites::OutputFile> file, const FaultyOutput& faults)
      : file_(std::move(file)), faults_(faults) {}
  favorites::IoStatus Write(std::string_view data) override {
    if (++writes_ == faults_.fail_write) {
      return favorites::IoStatus::Failed(faults_.write_error, "injected");
    }
    return file_->Write(data);
  }
  favorites::IoStatus Close() override {
    // The real file is closed first, whatever the test injects, so no handle stays open. An error
    // of its own takes precedence over close_error.
    favorites::IoStatus status = file_->Close();
    if (status.ok()) status.code = faults_.close_error;
    return status;
  }
  bool IsCharDevice() const override { return file_->IsCharDevice(); }

 private:
  std::unique_ptr<favorites::OutputFile> file_;
  const FaultyOutput& faults_;
  int writes_ = 0;
};

}  // namespace

std::unique_ptr<favorites::OutputFile> FaultyOutput::Create(
    const std::string& name, favorites::IoStatus* status) {
  std::unique_ptr<favorites::OutputFile> file =
      favorites::SystemOutput().Create(name, status);
  // A real failure to create passes through with the status that the system's output has set.
  if (!file) return nullptr;
  return std::make_unique<FaultyFile>(std::move(file), *this);
}

}  // namespace pindrel_testing
