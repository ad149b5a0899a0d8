// pindrel-cli: the favorites listing and page from the command line.

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dir_search.h"
#include "html_writer.h"
#include "in_out_error.h"
#include "output_file.h"
#include "scan_dir.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: pindrel-cli scan DIR\n"
    "       pindrel-cli generate DIR FILE\n"
    "       pindrel-cli --help | --version\n";

constexpr std::string_view kHelp =
    "\n"
    "Lists the Internet Shortcuts (*.url files) of a favorites folder tree, or\n"
    "writes one HTML page of links grouped by folder.\n"
    "\n"
    "Commands:\n"
    "  scan DIR           Write the listing of DIR to standard output, LF line\n"
    "                     ends: for each folder that holds shortcuts a heading\n"
    "                     line \"*NAME\", then for each shortcut a line with its\n"
    "                     name and a line \"=  URL\"; indented by 4 spaces a level.\n"
    "                     The shortcuts directly in DIR get no heading.\n"
    "  generate DIR FILE  Write the HTML page of DIR to FILE, created or\n"
    "                     replaced (\"-\" or \"\": standard output), CR LF line\n"
    "                     ends: a heading per folder that holds shortcuts, a link\n"
    "                     per shortcut; those directly in DIR under\n"
    "                     \"Miscellaneous\".\n"
    "                     Written in 128-byte blocks: after an error the file\n"
    "                     holds the whole blocks written before it.\n"
    "  -h, --help         Print this text.\n"
    "  --version          Print the version.\n"
    "\n"
    "Order: a folder's subfolders come before its own shortcuts, so DIR's own\n"
    "shortcuts come last. A folder's entries are sorted by name, byte by byte\n"
    "with ASCII letters folded to upper case. Folders whose names begin with\n"
    "\".\" are skipped, shortcuts whose names do are listed. Links to folders\n"
    "are followed, each folder entered once. Names and URLs are passed on as\n"
    "bytes, unconverted.\n"
    "\n"
    "Shortcuts: the URL is the value of the first URL= line of the first\n"
    "[InternetShortcut] section. Names match in any case; blanks around them\n"
    "and one pair of quotes around the value are dropped; a NUL ends a line.\n"
    "UTF-16 files (with a byte-order mark) are read and their URL given in\n"
    "UTF-8; a UTF-8 mark is skipped. Only the first 2 MiB of a file are read.\n"
    "A URL is at most 1023 bytes; \"N/A\" when there is none or the file cannot\n"
    "be read.\n"
    "\n"
    "Exit status: 0 done; 1 an output error (\"pindrel-cli: MESSAGE.\") or a DIR\n"
    "that cannot be read; 2 a usage error. A reader that closes the pipe early\n"
    "ends the program quietly, by SIGPIPE (status 141 in the shell). When\n"
    "standard error is a terminal (and the output goes elsewhere), it shows\n"
    "progress.\n";

// Returns false if the text could not be written whole.
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reports a failed output as "pindrel-cli: MESSAGE." and gives the exit
// status for it.
int ReportOutputError(const favorites::EInOutError& e) {
  WriteAll(STDERR_FILENO, "pindrel-cli: " + std::string(e.what()) + ".\n");
  return 1;
}

// Help and version on standard output: a failure to write them is an error.
int PrintInfo(std::string_view text) {
  if (WriteAll(STDOUT_FILENO, text)) return 0;
  if (errno == EPIPE) return 0;  // the reader has gone: nothing to tell
  return ReportOutputError(
      favorites::EInOutError(favorites::WindowsErrorFromErrno(errno)));
}

// One line on a terminal's stderr, redrawn at most ten times a second.
class Progress {
 public:
  explicit Progress(bool enabled) : enabled_(enabled) {
    if (enabled_) next_ = Now() + kInterval;
  }
  ~Progress() { Erase(); }

  void Update(unsigned long folders, unsigned long shortcuts) {
    if (!enabled_) return;
    const long long now = Now();
    if (now < next_) return;
    next_ = now + kInterval;
    const std::string line = "\r" + std::to_string(folders) + " folders, " +
                             std::to_string(shortcuts) + " shortcuts\x1b[K";
    WriteAll(STDERR_FILENO, line);
    shown_ = true;
  }

  void Erase() {
    if (!shown_) return;
    WriteAll(STDERR_FILENO, "\r\x1b[K");
    shown_ = false;
  }

 private:
  static constexpr long long kInterval = 100'000'000;  // ns

  static long long Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
  }

  bool enabled_;
  bool shown_ = false;
  long long next_ = 0;
};

// Counts folders entered and shortcuts read, for the progress line.
class CountingDisk : public favorites::Disk {
 public:
  CountingDisk(favorites::Disk& disk, Progress& progress)
      : disk_(disk), progress_(progress) {}

  std::unique_ptr<favorites::DirSearch> Search(const std::string& pattern,
                                               int attrs) override {
    if (attrs == favorites::kAttrDirectory) ++folders_;
    progress_.Update(folders_, shortcuts_);
    return disk_.Search(pattern, attrs);
  }

  std::string ReadShortcutURL(const std::string& path) override {
    ++shortcuts_;
    progress_.Update(folders_, shortcuts_);
    return disk_.ReadShortcutURL(path);
  }

  bool Locate(const std::string& path, std::string* real_path) override {
    return disk_.Locate(path, real_path);
  }

  favorites::FileTimes Times(const std::string& path) override {
    return disk_.Times(path);
  }

 private:
  favorites::Disk& disk_;
  Progress& progress_;
  unsigned long folders_ = 0;
  unsigned long shortcuts_ = 0;
};

// The listing on standard output, LF line ends, in 64 KiB writes (line by
// line to a terminal).
class StdoutListing : public favorites::ListingSink {
 public:
  StdoutListing() {
    int code = 0;
    file_ = favorites::SystemOutput().Create("", &code);
    if (!file_) throw favorites::EInOutError(code);
    line_by_line_ = isatty(STDOUT_FILENO) != 0;
    buffer_.reserve(kBufferSize);
  }

  void AppendLine(std::string_view line) override {
    if (buffer_.size() + line.size() + 1 > kBufferSize) Flush();
    if (line.size() + 1 > kBufferSize) {
      Write(line);
      Write("\n");
    } else {
      buffer_.append(line);
      buffer_.push_back('\n');
    }
    if (line_by_line_) Flush();
  }

  void Flush() {
    Write(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;

  void Write(std::string_view bytes) {
    if (bytes.empty()) return;
    const int code = file_->Write(bytes);
    if (code != 0) throw favorites::EInOutError(code);
  }

  std::unique_ptr<favorites::OutputFile> file_;
  bool line_by_line_ = false;
  std::string buffer_;
};

// The listing of a Generate: the walk never writes to it.
class NoListing : public favorites::ListingSink {
 public:
  void AppendLine(std::string_view) override {}
};

// The page sink of a Scan: the walk never writes to it.
class NoPage : public favorites::PageSink {
 public:
  void WriteHeading(std::string_view) override {}
  void WriteLink(std::string_view, std::string_view) override {}
};

int UsageError(std::string_view problem) {
  WriteAll(STDERR_FILENO, "pindrel-cli: " + std::string(problem) + "\n");
  WriteAll(STDERR_FILENO, kUsage);
  WriteAll(STDERR_FILENO, "Try 'pindrel-cli --help' for more.\n");
  return 2;
}

// The walk passes over a folder it cannot read; for the folder named on the
// command line that is almost always a mistake worth reporting.
bool CheckRoot(const std::string& dir) {
  const std::string folder = dir + "/";
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  WriteAll(STDERR_FILENO, "pindrel-cli: cannot read folder '" + dir +
                              "': " + std::strerror(errno) + "\n");
  return false;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError("missing command");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h") {
    return PrintInfo(std::string(kUsage) + std::string(kHelp));
  }
  if (command == "--version") {
    return PrintInfo("pindrel-cli " PINDREL_VERSION "\n");
  }
  bool generate;
  if (command == "scan" && args.size() == 2) {
    generate = false;
  } else if (command == "generate" && args.size() == 3) {
    generate = true;
  } else if (command == "scan" || command == "generate") {
    return UsageError("wrong number of arguments for '" + command + "'");
  } else {
    return UsageError("unknown command '" + command + "'");
  }

  const std::string& fav_dir = args[1];
  const std::string html_file = generate && args[2] != "-" ? args[2] : "";
  const bool to_stdout = !generate || html_file.empty();
  if (!CheckRoot(fav_dir)) return 1;

  // The progress line shares a terminal badly with output going there.
  Progress progress(isatty(STDERR_FILENO) &&
                    !(to_stdout && isatty(STDOUT_FILENO)));
  std::unique_ptr<favorites::Disk> system_disk = favorites::MakeSystemDisk();
  CountingDisk disk(*system_disk, progress);
  try {
    bool generate_mode = false;
    if (generate) {
      NoListing listing;
      favorites::HtmlWriter html_out(favorites::SystemOutput(), generate_mode);
      favorites::Generate(html_out, html_file, fav_dir, disk, listing);
    } else {
      StdoutListing listing;
      NoPage page;
      favorites::ScanDir("", fav_dir, 0,
                         {disk, listing, page, generate_mode});
      listing.Flush();
    }
  } catch (const favorites::EInOutError& e) {
    progress.Erase();
    if (to_stdout && e.code() == favorites::WindowsErrorFromErrno(EPIPE)) {
      // The reader has gone (`| head`): end as quietly as a plain write would.
      signal(SIGPIPE, SIG_DFL);
      raise(SIGPIPE);
    }
    return ReportOutputError(e);
  } catch (const std::exception& e) {  // out of memory, in practice
    progress.Erase();
    WriteAll(STDERR_FILENO, "pindrel-cli: " + std::string(e.what()) + "\n");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe or a file size limit must show up as a write error (EPIPE,
  // EFBIG), not kill us mid-page.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
