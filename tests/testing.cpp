#include "testing.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace pindrel_testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pindrel-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

namespace {

// Runs a program with `args` and waits for it; true when it exits 0.
bool RunProgram(std::vector<std::string> args) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

}  // namespace

// chmod and rm manage trees deeper than the path limit and than the limit on
// open files, which tests make; permissions taken away are given back first.
TempDir::~TempDir() {
  RunProgram({"chmod", "-R", "u+rwx", path_});
  RunProgram({"rm", "-rf", path_});
}

std::string TempDir::operator/(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void MakeDirs(const std::string& path) { fs::create_directories(path); }

void WriteFile(const std::string& path, std::string_view bytes) {
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int OpenFdCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

std::string ShortcutText(std::string_view url) {
  return "[DEFAULT]\r\nBASEURL=" + std::string(url) +
         "\r\n[InternetShortcut]\r\nURL=" + std::string(url) +
         "\r\nIDList=\r\nIconIndex=0\r\n";
}

namespace {

class FakeSearch : public favorites::DirSearch {
 public:
  FakeSearch(FakeDisk& disk, std::string pattern,
             std::vector<favorites::DirEntry> entries)
      : disk_(disk), pattern_(std::move(pattern)), entries_(std::move(entries)) {}
  ~FakeSearch() override {
    disk_.log.push_back("close " + pattern_);
    --disk_.open_searches;
  }
  bool Next(favorites::DirEntry* out) override {
    if (next_ >= entries_.size()) return false;
    *out = entries_[next_++];
    return true;
  }

 private:
  FakeDisk& disk_;
  std::string pattern_;
  std::vector<favorites::DirEntry> entries_;
  size_t next_ = 0;
};

std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Leaf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void FakeDisk::AddEntry(const std::string& path, int attrs) {
  const std::string parent = Parent(path);
  if (!parent.empty() && !folders_.count(parent)) AddDir(parent);
  folders_[parent].push_back(Entry{Leaf(path), attrs});
}

void FakeDisk::AddDir(const std::string& path, int attrs) {
  if (folders_.count(path)) return;
  folders_[path];
  AddEntry(path, attrs | favorites::kAttrDirectory);
}

void FakeDisk::AddFile(const std::string& path, const std::string& url,
                       int attrs) {
  AddEntry(path, attrs);
  urls_[path] = url;
}

std::unique_ptr<favorites::DirSearch> FakeDisk::Search(
    const std::string& pattern, int attrs) {
  log.push_back("open " + pattern);
  most_open_searches = std::max(most_open_searches, ++open_searches);
  const std::string folder = Parent(pattern);
  const std::string wildcard = Leaf(pattern);
  std::vector<favorites::DirEntry> out;
  auto it = folders_.find(folder);
  if (it != folders_.end()) {
    std::vector<Entry> entries = it->second;
    if (wildcard == "*.*") {
      entries.insert(entries.begin(), {Entry{".", favorites::kAttrDirectory},
                                       Entry{"..", favorites::kAttrDirectory}});
    }
    constexpr int kFiltered = favorites::kAttrHidden | favorites::kAttrSystem |
                              favorites::kAttrVolumeId |
                              favorites::kAttrDirectory;
    for (const Entry& e : entries) {
      if ((e.attrs & kFiltered & ~attrs) != 0) continue;
      if (!favorites::MatchesPattern(e.name, wildcard)) continue;
      out.push_back(favorites::DirEntry{e.name, true});
    }
  }
  return std::make_unique<FakeSearch>(*this, pattern, std::move(out));
}

std::string FakeDisk::ReadShortcutURL(const std::string& path) {
  log.push_back("read " + path);
  auto it = urls_.find(path);
  return it == urls_.end() ? "N/A" : it->second;
}

namespace {

class FakeFile : public favorites::OutputFile {
 public:
  explicit FakeFile(FakeOutput& out) : out_(out) { ++out_.open_files; }
  ~FakeFile() override {
    if (!released_) --out_.open_files;
  }
  int Write(std::string_view data) override {
    if (++count_ == out_.fail_write) return out_.write_error;
    out_.writes.emplace_back(data);
    out_.contents.append(data);
    return 0;
  }
  int Close() override {
    out_.closed = true;
    released_ = true;
    --out_.open_files;
    return out_.close_error;
  }
  bool IsCharDevice() const override { return out_.char_device; }

 private:
  FakeOutput& out_;
  int count_ = 0;
  bool released_ = false;
};

}  // namespace

std::unique_ptr<favorites::OutputFile> FakeOutput::Create(
    const std::string& file_name, int* code) {
  if (create_error != 0) {
    *code = create_error;
    return nullptr;
  }
  name = file_name;
  writes.clear();
  contents.clear();
  closed = false;
  return std::make_unique<FakeFile>(*this);
}

namespace {

class FaultyFile : public favorites::OutputFile {
 public:
  FaultyFile(std::unique_ptr<favorites::OutputFile> file, const FaultyOutput& faults)
      : file_(std::move(file)), faults_(faults) {}
  int Write(std::string_view data) override {
    if (++writes_ == faults_.fail_write) return faults_.write_error;
    return file_->Write(data);
  }
  int Close() override {
    const int code = file_->Close();
    return code != 0 ? code : faults_.close_error;
  }
  bool IsCharDevice() const override { return file_->IsCharDevice(); }

 private:
  std::unique_ptr<favorites::OutputFile> file_;
  const FaultyOutput& faults_;
  int writes_ = 0;
};

}  // namespace

std::unique_ptr<favorites::OutputFile> FaultyOutput::Create(
    const std::string& name, int* code) {
  std::unique_ptr<favorites::OutputFile> file =
      favorites::SystemOutput().Create(name, code);
  if (!file) return nullptr;
  return std::make_unique<FaultyFile>(std::move(file), *this);
}

int RunUnprivileged(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid < 0) return kCouldNotDropPrivileges;
  if (pid == 0) {
    if (geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
          setuid(kNobody) != 0 || setuid(0) == 0) {
        _exit(255);
      }
    }
    int code = kBodyThrew;
    try {
      code = body();
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return kCouldNotDropPrivileges;
  if (WIFSIGNALED(status)) return kBodyCrashed;
  return WEXITSTATUS(status) == 255 ? kCouldNotDropPrivileges : WEXITSTATUS(status);
}

}  // namespace pindrel_testing
