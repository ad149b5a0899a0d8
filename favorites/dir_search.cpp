#include "dir_search.h"

#include "system_disk.h"

namespace favorites {
namespace {

unsigned char FoldAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A')
                                : c;
}

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*") return true;
  // Greedy match with one backtrack point: the last "*" seen.
  size_t n = 0, p = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' ||
                FoldAscii(static_cast<unsigned char>(pattern[p])) ==
                    FoldAscii(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

int CompareNames(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const unsigned char ca = FoldAscii(static_cast<unsigned char>(a[i]));
    const unsigned char cb = FoldAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

SplitPattern::SplitPattern(const std::string& pattern) {
  const size_t slash = pattern.rfind('/');
  folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  wildcard = std::string_view(pattern).substr(slash == std::string::npos ? 0 : slash + 1);
}

std::string SystemDiskBase::ReadShortcutURL(const std::string& path) {
  std::string problem;
  std::string url = favorites::ReadShortcutURL(path, &problem);
  if (!problem.empty()) Report(path, problem);
  return url;
}

std::string SystemDiskBase::ReadShortcut(const std::string& path, FileTimes* times) {
  std::string problem;
  *times = FileTimes{};
  std::string url = favorites::ReadShortcutURL(path, &problem, times);
  if (!problem.empty()) Report(path, problem);
  return url;
}

std::optional<SmallFile> SystemDiskBase::ReadSmallFile(const std::string& path,
                                                       FileTimes* times) {
  std::string problem;
  *times = FileTimes{};
  std::optional<SmallFile> file = favorites::ReadSmallFile(path, &problem, times);
  if (!problem.empty()) Report(path, problem);
  return file;
}

void SystemDiskBase::Report(const std::string& path, const std::string& reason) {
  if (problems_ == nullptr || path == last_reported_) return;
  last_reported_ = path;
  problems_->CannotRead(ShownPath(path), reason);
}

}  // namespace favorites
