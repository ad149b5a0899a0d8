/*
 * Joins a file system, which delivers raw file contents, to the rules that turn a shortcut's
 * contents into a URL. Both shortcut calls meet in one private helper, while searches, small
 * files, path lookups, times and folder problems pass straight through to the file system object
 * owned here.
 */
#include "disk.h"

#include <optional>
#include <utility>

#include "shortcut_reader.h"

namespace favorites {
namespace {

// The machine's file system, which reads and reports; the shortcut's rules
// are applied to the bytes it gives.
class SystemDisk : public Disk {
 public:
  explicit SystemDisk(ReadProblems* problems)
      : files_(MakeSystemFileSystem(problems)) {}

  std::unique_ptr<DirSearch> Search(const std::string& pattern, int attrs) override {
    return files_->Search(pattern, attrs);
  }

  std::string ReadShortcutURL(const std::string& path) override {
    return Read(path, nullptr);
  }

  // Replaces the base class's version, which asks for the times and the URL in two separate calls.
  std::string ReadShortcut(const std::string& path, FileTimes* times) override {
    return Read(path, times);
  }

  std::optional<SmallFile> ReadSmallFile(const std::string& path,
                                         FileTimes* times) override {
    return files_->ReadSmallFile(path, times);
  }

  bool Locate(const std::string& path, std::string* real_path) override {
    return files_->Locate(path, real_path);
  }

  FileTimes Times(const std::string& path) override { return files_->Times(path); }

  std::string FolderProblem(const std::string& path) override {
    return files_->FolderProblem(path);
  }

 private:
  // The file is read before ShortcutURL runs, so `times` has been through the read when the
  // shortcut's rules receive it. Null means that the caller wants no times.
  std::string Read(const std::string& path, FileTimes* times) {
    return ShortcutURL(files_->ReadSmallFile(path, times), times);
  }

  std::unique_ptr<FileSystem> files_;
};

}  // namespace

std::unique_ptr<Disk> MakeSystemDisk(ReadProblems* problems) {
  return std::make_unique<SystemDisk>(problems);
}

}  // namespace favorites
