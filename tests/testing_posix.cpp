// The test helpers with POSIX calls.

#include <iconv.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testing.h"

namespace pindrel_testing {
namespace fs = std::filesystem;

// Makes, inspects and removes the files that tests work on, with std::filesystem, streams and
// direct POSIX calls. Tests build paths from a TempDir, whose destructor starts chmod and then rm
// on the whole tree. Helpers that set something up throw when they fail, except MakeFolderLink,
// which answers with a bool as the checks do. The helpers that look at open descriptors read
// /proc/self/fd, so they depend on a system that has it.
TempDir::TempDir() {
  const char* tmp = getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp writes the final name over the X's, so it needs this
  // writable copy.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pindrel-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

// chmod and rm manage trees deeper than the path limit and than the limit on
// open files, which tests make; permissions taken away are given back first.
TempDir::~TempDir() {
  ProcessOptions quiet;
  quiet.out = Stdout::kInherit;
  quiet.capture_err = false;
  RunProcess({"chmod", "-R", "u+rwx", path_}, quiet);
  RunProcess({"rm", "-rf", path_}, quiet);
}

std::string TempDir::operator/(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void MakeDirs(const std::string& path) { fs::create_directories(path); }

void WriteFile(const std::string& path, std::string_view bytes) {
  const fs::path p(path);
  // A bare file name has an empty parent path and no folder to make.
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string ShownWalkPath(std::string path) { return path; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string FromBuildMachine(const std::string& path) { return path; }

// The iterator's own descriptor is counted too, so compare two results instead of reading one as
// exact.
int OpenFdCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

bool MakeFolderLink(const std::string& target, const std::string& at) {
  return symlink(target.c_str(), at.c_str()) == 0;
}

bool NothingHolds(const std::string& path) {
  std::error_code error;
  // The links in /proc name resolved paths, so `path` is resolved before comparing. A missing path
  // gives false.
  const fs::path real = fs::canonical(path, error);
  if (error) return false;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const fs::path open = fs::read_symlink(entry.path(), error);
    if (!error && open == real) return false;
  }
  return true;
}

void SetFileSize(const std::string& path, std::uint64_t size) {
  if (truncate(path.c_str(), static_cast<off_t>(size)) != 0) {
    throw std::runtime_error("truncate " + path);
  }
}

std::string MissingReason() { return std::strerror(ENOENT); }
std::string NotAFolderReason() { return std::strerror(ENOTDIR); }

bool EndedByClosedPipe(const ProcessResult& r) { return r.signal == SIGPIPE; }

bool StrictUtf8(const std::string& text) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  std::string in = text;
  char* in_at = in.data();
  size_t in_left = in.size();
  bool ok = true;
  while (ok && in_left > 0) {
    char out[4096];
    char* out_at = out;
    size_t out_left = sizeof out;
    // E2BIG only means that `out` is full: iconv has moved in_at on, and the next round continues
    // there. 3000 ASCII characters take three rounds, as 4096 bytes hold 1024 of them in UTF-32.
    // Bad or cut-off sequences give other errors and end the loop.
    if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1)) {
      ok = errno == E2BIG;
    }
  }
  iconv_close(cd);
  return ok;
}

}  // namespace pindrel_testing
