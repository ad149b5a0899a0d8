// End-to-end tests of pindrel-cli on POSIX systems: bytes in names, full
// disks, file size limits, permissions, terminals and signals.

#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli_testing.h"
#include "testing.h"

namespace {

using pindrel_testing::Child;
using pindrel_testing::Example;
using pindrel_testing::ReadFile;
using pindrel_testing::RunCli;
using pindrel_testing::Stdout;
using pindrel_testing::TempDir;
using pindrel_testing::WriteFile;
using pindrel_testing::WriteShortcut;
using Result = pindrel_testing::ProcessResult;

// The listing passes names and URLs on as bytes, for scripts; the page,
// the bookmarks file and `scan --utf8` are UTF-8 throughout, bytes that are
// not UTF-8 taken as characters of the code page.
TEST(Cli, BytesThatAreNotUtf8AreConvertedExceptInThePlainListing) {
  TempDir dir;
  const std::string name = "50% <\"caf\xC3\xA9\" \xFF&>";  // UTF-8 é, cp1252 ÿ
  WriteFile(dir / ("fav/" + name + ".url"),
            "[InternetShortcut]\nURL=http://x/?a=%s&b=\xE9\n");
  WriteFile(dir / "fav/\xCF\xF0\xE8\xE2\xE5\xF2.url",  // cp1251 "Привет"
            "[InternetShortcut]\nURL=http://y/\n");
  const std::string kPrivet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
  Result r = RunCli({"scan", dir / "fav"});
  EXPECT_EQ(r.out, " " + name + "\n =  http://x/?a=%s&b=\xE9\n"
                   " \xCF\xF0\xE8\xE2\xE5\xF2\n =  http://y/\n");
  r = RunCli({"scan", "--utf8", dir / "fav"});
  EXPECT_EQ(r.out, " 50% <\"caf\xC3\xA9\" \xC3\xBF&>\n =  http://x/?a=%s&b=\xC3\xA9\n"
                   " \xC3\x8F\xC3\xB0\xC3\xA8\xC3\xA2\xC3\xA5\xC3\xB2\n =  http://y/\n");
  r = RunCli({"--codepage=1251", "scan", dir / "fav"});
  EXPECT_NE(r.out.find(" " + kPrivet + "\n"), std::string::npos) << r.out;
  r = RunCli({"generate", dir / "fav", "-"});
  EXPECT_NE(r.out.find("<p><a href=\"http://x/?a=%s&amp;b=\xC3\xA9\">50% "
                       "&lt;&quot;caf\xC3\xA9&quot; \xC3\xBF&amp;&gt;</a></p>\r\n"),
            std::string::npos)
      << r.out;
  r = RunCli({"generate", "--codepage", "1251", dir / "fav", "-"});
  EXPECT_NE(r.out.find(">" + kPrivet + "</a>"), std::string::npos) << r.out;
}

// Favorites from Windows machines of other locales: a name in the ANSI code
// page, a URL that only the Unicode section holds, and a long URL. The page
// is well-formed UTF-8 with the right text and addresses, and says so.
TEST(Cli, FavoritesFromAnyWindowsGiveAWellFormedPage) {
  TempDir dir;
  WriteFile(dir / "fav/Caf\xE9/M\xFCller.url",
            "[InternetShortcut]\r\nURL=http://m\xFCller.example/\r\n");
  WriteFile(dir / "fav/Russian.url",
            "[InternetShortcut]\r\nURL=http://??????.?" "?/\r\n"
            "[InternetShortcut.W]\r\nURL=http://+BD8EQAQ4BDwENQRA-.+BEAERA-/\r\n");
  const std::string kLong = "https://maps.example/?q=" + std::string(1976, 'q');
  WriteFile(dir / "fav/Long.url", "[InternetShortcut]\r\nURL=" + kLong + "\r\n");
  const std::string kRussian =
      "http://\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84/";

  Result r = RunCli({"generate", dir / "fav", "-"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(pindrel_testing::StrictUtf8(r.out));
  for (const std::string& want : {
           std::string("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                       "charset=utf-8\">\r\n"),
           std::string("<p><font size=5><strong>Caf\xC3\xA9</strong></font></p>\r\n"
                       "<p><a href=\"http://m\xC3\xBCller.example/\">M\xC3\xBCller</a></p>"),
           "<p><a href=\"" + kRussian + "\">Russian</a></p>",
           "<p><a href=\"" + kLong + "\">Long</a></p>"}) {
    EXPECT_NE(r.out.find(want), std::string::npos) << want;
  }
  // The listing takes the true URLs too; its names stay bytes.
  r = RunCli({"scan", dir / "fav"});
  EXPECT_NE(r.out.find(" =  " + kRussian + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" =  " + kLong + "\n"), std::string::npos);
  EXPECT_NE(r.out.find("   *Caf\xE9\n"), std::string::npos);
}

TEST(Cli, HelpEndsWithTheManualPage) {
  const Result r = RunCli({"--help"});
  EXPECT_EQ(r.exit_code, 0);
  const std::string kLast = "\nFull documentation: man pindrel-cli\n";
  ASSERT_GE(r.out.size(), kLast.size());
  EXPECT_EQ(r.out.substr(r.out.size() - kLast.size()), kLast);
}

// Help and version on standard output must not claim success when they
// could not be written.
TEST(Cli, HelpAndVersionThatCannotBeWrittenAreErrors) {
  for (const char* option : {"--help", "--version"}) {
    const Result r = RunCli({option}, Stdout::kDevFull);
    EXPECT_EQ(r.exit_code, 1) << option;
    EXPECT_EQ(r.err, "pindrel-cli: cannot write standard output: No space left on device\n")
        << option;
  }
}

TEST(Cli, OutputErrorsNameTheFileAndTheReason) {
  TempDir dir;
  const struct {
    const char* what;
    std::vector<std::string> args;
    Stdout mode;
    std::string err;
  } kCases[] = {
      {"full disk", {"scan", Example()}, Stdout::kDevFull,
       "pindrel-cli: cannot write standard output: No space left on device\n"},
      {"full disk, page", {"generate", Example(), "-"}, Stdout::kDevFull,
       "pindrel-cli: cannot write standard output: No space left on device\n"},
      {"full disk, file", {"generate", Example(), "/dev/full"}, Stdout::kCapture,
       "pindrel-cli: cannot write '/dev/full': No space left on device\n"},
      {"full disk, bookmarks", {"export", Example(), "/dev/full"}, Stdout::kCapture,
       "pindrel-cli: cannot write '/dev/full': No space left on device\n"},
      {"no standard output", {"scan", Example()}, Stdout::kClosed,
       "pindrel-cli: cannot write standard output: Bad file descriptor\n"},
      {"missing folder", {"generate", Example(), dir / "no/page.htm"},
       Stdout::kCapture,
       "pindrel-cli: cannot create '" + dir / "no/page.htm" +
           "': No such file or directory\n"},
      {"folder as output", {"export", Example(), dir.path()}, Stdout::kCapture,
       "pindrel-cli: cannot create '" + dir.path() + "': Is a directory\n"},
  };
  for (const auto& c : kCases) {
    const Result r = RunCli(c.args, c.mode);
    EXPECT_EQ(r.exit_code, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// A write that stops partway (here at the file size limit, EFBIG) leaves the
// page that was there as it was, with nothing beside it, but never touches
// what standard output already held.
TEST(Cli, FailedWritesKeepTheOldPageAndOthersData) {
  TempDir dir;
  for (int i = 0; i < 300; ++i) {
    WriteFile(dir / "fav/" + std::to_string(i) + ".url",
              "[InternetShortcut]\nURL=https://example.org/" + std::string(100, 'x') + "\n");
  }
  const std::string page = dir / "out/page.htm";
  WriteFile(page, "the page before");
  Result r = RunCli({"generate", dir / "fav", page}, Stdout::kCapture,
                    Child{"", 10000});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pindrel-cli: cannot write '" + page + "': File too large\n");
  EXPECT_EQ(ReadFile(page), "the page before");
  EXPECT_EQ(pindrel_testing::NamesIn(dir / "out"), std::vector<std::string>{"page.htm"});

  const std::string kept(40000, 'k');
  const std::string log = dir / "log";
  WriteFile(log, kept);
  r = RunCli({"scan", dir / "fav"}, Stdout::kAppendToFile, Child{log, 50000});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pindrel-cli: cannot write standard output: File too large\n");
  EXPECT_EQ(ReadFile(log).substr(0, kept.size()), kept);
}

// Makes this process's mounts its own (in a user namespace of its own when
// it is not root) and mounts a tmpfs of `size` at `folder`. False when the
// system allows neither.
bool MountSmallDisk(const std::string& folder, const std::string& size) {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWNS) != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteFile("/proc/self/setgroups", "deny");
    WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("pindrel-test", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

// Fills the file system of `path` with a file there.
void FillDisk(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const std::string block(4096, 'f');
  while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
  }
  if (fd >= 0) close(fd);
}

// On a disk that fills up (a small tmpfs in a mount namespace of the test's
// own), each output that fails, wholly full or full partway through, leaves
// the file that was there byte for byte and nothing beside it, and says so
// as it always did; once there is room, the new file replaces it.
// An output named by a link to a pipe ("/dev/stdout", "/dev/fd/N", whose
// link reads "pipe:[...]") is written into that pipe.
TEST(Cli, AnOutputNamedByALinkToAPipeGoesIntoIt) {
  TempDir dir;
  pindrel_testing::WriteShortcut(dir / "fav/a.url", "https://a.example/");
  for (const char* command : {"generate", "export"}) {
    const Result r = RunCli({command, dir / "fav", "/dev/stdout"});
    EXPECT_EQ(r.exit_code, 0) << command << ": " << r.err;
    EXPECT_NE(r.out.find("https://a.example/"), std::string::npos) << command;
  }
}

TEST(Cli, AFullDiskLeavesEachOutputAsItWas) {
  TempDir dir;
  WriteShortcut(dir / "small/a.url", "https://a.example/");
  for (int i = 0; i < 400; ++i) {
    WriteShortcut(dir / "large/" + std::to_string(i) + ".url",
                  "https://example.org/" + std::string(100, 'x'));
  }
  const std::string disk = dir / "disk";
  pindrel_testing::MakeDirs(disk);
  const struct {
    const char* what;
    std::vector<std::string> command;
    size_t room;  // bytes left free
  } kCases[] = {
      {"page", {"generate"}, 0},
      {"page, full partway", {"generate"}, 8192},
      {"tree page", {"generate", "--style=tree"}, 8192},
      {"bookmarks", {"export"}, 8192},
  };
  for (const auto& c : kCases) {
    const int status = pindrel_testing::RunChild(
        [&] {
          if (!MountSmallDisk(disk, "256k")) return 77;
          const std::string out = disk + "/out.htm";
          auto run = [&](const std::string& fav) {
            std::vector<std::string> args = c.command;
            args.push_back(dir / fav);
            args.push_back(out);
            return RunCli(args);
          };
          if (run("small").exit_code != 0) return 1;
          const std::string old_file = ReadFile(out);
          if (c.room > 0) WriteFile(disk + "/room", std::string(c.room, 'r'));
          FillDisk(disk + "/filler");
          if (c.room > 0) unlink((disk + "/room").c_str());
          const Result r = run("large");
          if (r.exit_code != 1) return 2;
          if (r.err != "pindrel-cli: cannot write '" + out + "': No space left on device\n") {
            std::fprintf(stderr, "%s: %s", c.what, r.err.c_str());
            return 3;
          }
          if (ReadFile(out) != old_file) return 4;
          if (pindrel_testing::NamesIn(disk) !=
              std::vector<std::string>{"filler", "out.htm"}) {
            return 5;
          }
          unlink((disk + "/filler").c_str());
          if (run("large").exit_code != 0) return 6;
          if (ReadFile(out) == old_file) return 7;
          return pindrel_testing::NamesIn(disk) == std::vector<std::string>{"out.htm"} ? 0 : 8;
        },
        {});
    if (status == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(status, 0) << c.what;
  }
}

// A folder that cannot be listed and a shortcut that cannot be read are each
// named; the rest of the output is whole, and the status tells at the end.
TEST(Cli, UnreadableInputIsNamedAndTheRestIsListed) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string fav = dir / "fav";
  WriteFile(fav + "/A/a.url", "[InternetShortcut]\nURL=a\n");
  WriteFile(fav + "/Closed/c.url", "[InternetShortcut]\nURL=c\n");
  WriteFile(fav + "/locked.url", "[InternetShortcut]\nURL=l\n");
  WriteFile(fav + "/nourl.url", "[InternetShortcut]\n");
  WriteFile(fav + "/Shut/s.url", "[InternetShortcut]\nURL=s\n");
  ASSERT_EQ(chmod((fav + "/Closed").c_str(), 0), 0);
  ASSERT_EQ(chmod((fav + "/Shut").c_str(), 0), 0);
  ASSERT_EQ(chmod((fav + "/locked.url").c_str(), 0), 0);
  // The program is copied where the unprivileged user may run it, with the
  // HTTP module that its check loads beside it.
  const std::string program = dir / "pindrel-cli";
  WriteFile(program, ReadFile(PINDREL_CLI));
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  WriteFile(dir / "pindrel-http-curl.so", ReadFile(PINDREL_HTTP_MODULE));
  ASSERT_EQ(chmod((dir / "pindrel-http-curl.so").c_str(), 0644), 0);
  pindrel_testing::MakeDirs(dir / "other");
  ASSERT_EQ(chmod((dir / "other").c_str(), 0755), 0);
  const std::string page = dir / "out";
  pindrel_testing::MakeDirs(page);
  ASSERT_EQ(chmod(page.c_str(), 0777), 0);
  const std::string want_err =
      "pindrel-cli: cannot read '" + fav + "/Closed': Permission denied\n"
      "pindrel-cli: cannot read '" + fav + "/Shut': Permission denied\n"
      "pindrel-cli: cannot read '" + fav + "/locked.url': Permission denied\n";
  const int status = pindrel_testing::RunUnprivileged([&] {
    const Result scan = RunCli({"scan", fav}, Stdout::kCapture, Child{"", 0, program});
    if (scan.exit_code != 1) return 10;
    if (scan.err != want_err) return 11;
    if (scan.out != "   *A\n     a\n     =  a\n locked\n =  N/A\n nourl\n =  N/A\n") return 12;
    const Result generate = RunCli({"generate", fav, page + "/p.htm"}, Stdout::kCapture,
                                   Child{"", 0, program});
    if (generate.exit_code != 1 || generate.err != want_err) return 13;
    if (ReadFile(page + "/p.htm").find("</body></html>\r\n") == std::string::npos) return 14;
    // The export names the unreadable shortcut once, as unreadable; only the
    // one that holds no URL is skipped for that.
    const Result exported = RunCli({"export", fav, page + "/b.html"}, Stdout::kCapture,
                                   Child{"", 0, program});
    if (exported.exit_code != 1) return 15;
    if (exported.err != want_err + "pindrel-cli: skipped '" + fav + "/nourl.url': no URL\n") {
      return 16;
    }
    // The tree page walks twice, and still names each problem once.
    const Result tree = RunCli({"generate", "--style=tree", fav, page + "/t.html"},
                               Stdout::kCapture, Child{"", 0, program});
    if (tree.exit_code != 1 || tree.err != want_err) return 17;
    if (ReadFile(page + "/t.html").find("</html>\n") == std::string::npos) return 18;
    // Merged with another folder, whose walk reads a folder's links first.
    const Result merged = RunCli({"export", fav, dir / "other", page + "/b2.html"},
                                 Stdout::kCapture, Child{"", 0, program});
    if (merged.err != want_err + "pindrel-cli: skipped '" + fav + "/nourl.url': no URL\n") {
      return 19;
    }
    // The check names each problem once too; these links are no web links.
    const Result check = RunCli({"check", fav}, Stdout::kCapture, Child{"", 0, program});
    if (check.err != want_err + "pindrel-cli: no web link to check\n") return 20;
    return 0;
  });
  ASSERT_NE(status, pindrel_testing::kCouldNotDropPrivileges);
  EXPECT_EQ(status, 0) << "10 scan status, 11 its messages, 12 its listing, "
                          "13 generate, 14 the page, 15 export, 16 its messages, "
                          "17 the tree page's status and messages, 18 the tree page, "
                          "19 a merged export's messages, 20 the check's";
}

// What a run showed on a terminal that held its standard error.
struct TerminalRun {
  std::string shown;
  int exit_code = -1;
  int signal = 0;
};

// Runs pindrel-cli with standard error on a pseudo-terminal, standard output
// into /dev/null and TERM set to `term`; sends Ctrl+C's signal once what the
// terminal showed makes `interrupt_when` true.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const char* term,
                          const std::function<bool(const std::string&)>& interrupt_when) {
  TerminalRun run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int tty = open(slave.c_str(), O_RDWR);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(tty, STDERR_FILENO);
    close(master);
    setenv("TERM", term, 1);
    std::vector<char*> argv = {const_cast<char*>(PINDREL_CLI)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  bool interrupted = false;
  for (;;) {
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program has gone
    run.shown.append(buf, static_cast<size_t>(n));
    if (!interrupted && interrupt_when && interrupt_when(run.shown)) {
      interrupted = true;
      kill(pid, SIGINT);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

// Shortcuts that take a while to read: each file runs to the reader's bound,
// sparse on disk.
void MakeSlowTree(const std::string& root, int shortcuts) {
  for (int i = 0; i < shortcuts; ++i) {
    const std::string path = root + "/slow" + std::to_string(i) + ".url";
    WriteFile(path, "[InternetShortcut]\nURL=u\n");
    ASSERT_EQ(truncate(path.c_str(), 4 << 20), 0);
  }
}

TEST(Cli, ProgressLineIsErasedOnInterruptAndKeepsToADumbTerminal) {
  TempDir dir;
  MakeSlowTree(dir / "fav", 1500);
  const struct {
    const char* term;
    const char* erase;
  } kCases[] = {
      {"xterm", "\r\x1b[K"},
      {"dumb", "\r                                        \r"},
  };
  for (const auto& c : kCases) {
    const TerminalRun run = RunOnTerminal({"scan", dir / "fav"}, c.term,
                                          [](const std::string& shown) {
                                            return shown.find(" shortcuts") != std::string::npos;
                                          });
    ASSERT_NE(run.shown.find(" shortcuts"), std::string::npos) << c.term;
    EXPECT_EQ(run.signal, SIGINT) << c.term << ": the run ended before the interrupt";
    // The last thing on the terminal clears the progress line.
    const std::string erase = c.erase;
    ASSERT_GE(run.shown.size(), erase.size());
    EXPECT_EQ(run.shown.substr(run.shown.size() - erase.size()), erase) << c.term;
    if (std::string(c.term) == "dumb") {
      EXPECT_EQ(run.shown.find('\x1b'), std::string::npos);
    }
  }
}

TEST(Cli, ExportNamesSkippedShortcutsAndCountsOnATerminal) {
  TempDir dir;
  WriteFile(dir / "fav/A/a.url", "[InternetShortcut]\nURL=https://a/\n");
  WriteFile(dir / "fav/A/none.url", "[InternetShortcut]\nIconIndex=0\n");
  WriteFile(dir / "fav/empty.url", "[InternetShortcut]\nURL=\n");
  const std::string file = dir / "bookmarks.html";
  Result r = RunCli({"export", dir / "fav", file});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "pindrel-cli: skipped '" + dir / "fav/A/none.url" + "': no URL\n"
                   "pindrel-cli: skipped '" + dir / "fav/empty.url" + "': no URL\n");
  EXPECT_NE(ReadFile(file).find("<DT><A HREF=\"https://a/\""), std::string::npos);
  EXPECT_EQ(ReadFile(file).find("none"), std::string::npos);
  // The count comes last, for a person at a terminal only.
  const TerminalRun run = RunOnTerminal({"export", dir / "fav", file}, "xterm", nullptr);
  EXPECT_EQ(run.exit_code, 0);
  const std::string kLast = "pindrel-cli: 1 link exported, 2 shortcuts skipped\r\n";
  ASSERT_GE(run.shown.size(), kLast.size());
  EXPECT_EQ(run.shown.substr(run.shown.size() - kLast.size()), kLast) << run.shown;
}

// `open` hands a web link to xdg-open as its one argument, without a shell,
// and starts nothing for anything else. A stand-in xdg-open on PATH records
// what it was given.
TEST(Cli, OpenHandsOnlyWebLinksToXdgOpen) {
  TempDir dir;
  const std::string bin = dir / "bin";
  const std::string record = dir / "record";
  WriteFile(bin + "/xdg-open",
            "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" + record +
                "'\necho >> '" + record + "'\n");
  ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
  // What the desktop gets is the URL a browser makes of the text.
  const struct {
    const char* url;
    const char* opened;  // nullptr: nothing is started
  } kCases[] = {
      {"https://example.com/a?b=c&d=e#f", "https://example.com/a?b=c&d=e#f"},
      {"http://example.com/$(touch x); `id` 'q' \"r\"",
       "http://example.com/$(touch%20x);%20%60id%60%20'q'%20%22r%22"},
      {"HTTPS://EXAMPLE.COM", "https://example.com/"},
      {"http://www.m\xC3\xBCller.test/caf\xC3\xA9#Men\xC3\xBC",
       "http://www.xn--mller-kva.test/caf%C3%A9#Men%C3%BC"},
      {"http://host.test/caf\xE9.html", "http://host.test/caf%C3%A9.html"},  // Windows-1252
      {"ftp://ftp.example.com/pub/", "ftp://ftp.example.com/pub/"},
      {"mailto:someone@example.com?subject=Hi%20there",
       "mailto:someone@example.com?subject=Hi%20there"},
      {"http://example.com/a\x01" "b", nullptr},
      {"http://exa mple.com/", nullptr},
      {"file:///usr/bin/xterm", nullptr},
      {"javascript:alert(1)", nullptr},
      {"data:text/html,x", nullptr},
      {"C:\\Windows\\calc.exe", nullptr},
      {"\\\\server\\share\\x.exe", nullptr},
  };
  for (const auto& c : kCases) {
    unlink(record.c_str());
    const std::string file = dir / "x.url";
    pindrel_testing::WriteShortcut(file, c.url);
    pindrel_testing::ProcessOptions options;
    options.env = {"PATH=" + bin + ":/usr/bin:/bin"};
    const Result r = pindrel_testing::RunProcess({PINDREL_CLI, "open", file}, options);
    if (c.opened != nullptr) {
      EXPECT_EQ(r.exit_code, 0) << c.url << ": " << r.err;
      // Built piece by piece: GCC 12 at -O3 takes "[" + s + "]" for an
      // overlapping copy (-Wrestrict).
      std::string want = "[";
      want += c.opened;
      want += "]\n";
      EXPECT_EQ(ReadFile(record), want) << c.url;
    } else {
      EXPECT_EQ(r.exit_code, 1) << c.url;
      EXPECT_NE(access(record.c_str(), F_OK), 0) << c.url << ": something was started";
    }
  }
}

TEST(Cli, OpenTellsWhenXdgOpenFailsOrIsMissing) {
  TempDir dir;
  const std::string bin = dir / "bin";
  WriteFile(bin + "/xdg-open", "#!/bin/sh\nexit 3\n");
  ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
  pindrel_testing::WriteShortcut(dir / "x.url", "https://example.com/");
  pindrel_testing::ProcessOptions options;
  options.env = {"PATH=" + bin};
  Result r = pindrel_testing::RunProcess({PINDREL_CLI, "open", dir / "x.url"}, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pindrel-cli: cannot open 'https://example.com/': xdg-open ended with status 3\n");
  options.env = {"PATH=" + dir / "nowhere"};
  r = pindrel_testing::RunProcess({PINDREL_CLI, "open", dir / "x.url"}, options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "pindrel-cli: cannot open 'https://example.com/': xdg-open: No such file or directory\n");
}

}  // namespace
