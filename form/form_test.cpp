/*
 * Runs the window's actions (scan, generate, export, tree page) against a fake disk and a fake
 * output, and checks what the user would see and in which order. Each action goes through
 * RunHandler(), which turns an exception into an error box, while the cursor and message fakes
 * append to a log that the tests compare with the expected sequence. In the fixture that log is
 * the disk's own, so cursor changes and boxes can be placed among the searches of the walk. The
 * last tests cover the texts and the handler wrapper on their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "defaults.h"
#include "handlers.h"
#include "in_out_error.h"
#include "testing.h"
#include "texts.h"

namespace {

using pindrel_testing::FakeDisk;
using pindrel_testing::FakeOutput;
using pindrel_testing::ListingLines;
using Log = std::vector<std::string>;

// The cursor and the boxes write into the disk's log, so that one log shows
// what happened in which order.
class LoggedCursor : public form::BusyCursor {
 public:
  explicit LoggedCursor(Log& log) : log_(log) {}
  void Show() override { log_.push_back("cursor busy"); }
  void Restore() override { log_.push_back("cursor back"); }

 private:
  // Held by reference, so the log must outlive the cursor.
  Log& log_;
};

class LoggedMessages : public form::MessageDisplay {
 public:
  explicit LoggedMessages(Log& log) : log_(log) {}
  void ShowInformation(std::string_view text) override {
    log_.push_back("information " + std::string(text));
  }
  void ShowError(std::string_view text) override {
    log_.push_back("error " + std::string(text));
  }
  // The prefix "question" keeps a box that asks apart from one that merely informs, and the reply
  // is whatever the test last put in `answer`.
  bool AskInformation(std::string_view text) override {
    log_.push_back("question " + std::string(text));
    return answer;
  }
  bool answer = false;

 private:
  Log& log_;
};

// A disk whose n-th search (1-based) throws.
class ThrowingDisk : public FakeDisk {
 public:
  std::unique_ptr<favorites::DirSearch> Search(const std::string& pattern,
                                               int attrs) override {
    // The count goes up before the comparison, so the first search is number 1 and the initial
    // throw_at_ of 0 never matches. The throw comes before the base class is called, and only the
    // one search fails: later ones have higher numbers and go through.
    if (++searches_ == throw_at_) throw std::bad_alloc();
    return FakeDisk::Search(pattern, attrs);
  }
  // Starts the count again, so that `n` is relative to the next action and not to the searches of
  // earlier ones.
  void ThrowAt(int n) {
    throw_at_ = n;
    searches_ = 0;
  }

 private:
  int throw_at_ = 0;
  int searches_ = 0;
};

// A small tree with one shortcut in a subfolder and one in the root, together with everything an
// action needs. Each test gets a fresh instance, but the rows of a table inside one test share it
// and have to reset what they look at.
class Handlers : public ::testing::Test {
 protected:
  Handlers() {
    disk_.AddFile("fav/Links/Mail.url", "https://mail.example/");
    disk_.AddFile("fav/Start.url", "https://start.example/");
  }

  // The log without the walk's own entries.
  Log Events() const {
    Log events;
    for (const std::string& entry : disk_.log) {
      // rfind() with position 0 can match only at the start, so this is a prefix test. What
      // remains are the cursor's entries and the boxes.
      if (entry.rfind("open ", 0) != 0 && entry.rfind("close ", 0) != 0 &&
          entry.rfind("read ", 0) != 0) {
        events.push_back(entry);
      }
    }
    return events;
  }

  // Where in the log `entry` first stands; the log's size if nowhere.
  size_t Position(const std::string& entry) const {
    size_t i = 0;
    while (i < disk_.log.size() && disk_.log[i] != entry) ++i;
    return i;
  }

  // The order of these members matters: the cursor and the boxes take a reference to disk_.log,
  // and ctx_ and html_out_ are built from members above them. A member moved above one it is built
  // from would be initialized from an object that does not exist yet.
  ThrowingDisk disk_;
  ListingLines listing_;
  LoggedCursor cursor_{disk_.log};
  LoggedMessages messages_{disk_.log};
  form::UnreadParts unread_;
  form::ActionContext ctx_{disk_, listing_, cursor_, messages_, &unread_};
  FakeOutput output_;
  bool generate_mode_ = false;
  favorites::HtmlWriter html_out_{output_, generate_mode_};
};

TEST_F(Handlers, ScanWalksUnderTheBusyCursorIntoTheListing) {
  generate_mode_ = true;  // as a failed Generate might have left it
  form::RunHandler(messages_, [&] {
    form::RunScan("fav", generate_mode_, html_out_, ctx_);
  });
  EXPECT_FALSE(generate_mode_);
  // The subfolder comes before the root's own shortcut, as the walk enters subfolders first. Each
  // level adds to the indent: "Start" stands after one space, "Mail" inside Links after five.
  EXPECT_EQ(listing_.lines,
            (Log{"   *Links", "     Mail", "     =  https://mail.example/",
                 " Start", " =  https://start.example/"}));
  EXPECT_EQ(output_.open_files, 0);
  // The cursor changes before the first search and comes back after the
  // last one.
  ASSERT_EQ(disk_.log.front(), "cursor busy");
  EXPECT_EQ(disk_.log[1], "open fav/*.*");
  EXPECT_EQ(disk_.log.back(), "cursor back");
  EXPECT_EQ(Events(), (Log{"cursor busy", "cursor back"}));
}

TEST_F(Handlers, GenerateReportsSuccessOnlyOnceTheCursorIsBack) {
  form::RunHandler(messages_, [&] {
    form::RunGenerate("fav", "page.htm", html_out_, ctx_);
  });
  EXPECT_EQ(Events(), (Log{"cursor busy", "cursor back",
                           "information HTML page succesfully generated."}));
  // Events() leaves out the searches, so their place relative to the cursor has to be checked on
  // the full log.
  EXPECT_LT(Position("cursor busy"), Position("open fav/*.*"));
  EXPECT_EQ(output_.name, "page.htm");
  EXPECT_NE(output_.contents.find("<a href=\"https://mail.example/\">Mail</a>"),
            std::string::npos);
  EXPECT_TRUE(output_.closed);
  // The links of a page go to the output alone; the listing is filled by a scan.
  EXPECT_TRUE(listing_.lines.empty());
  EXPECT_FALSE(generate_mode_);
}

TEST_F(Handlers, AFailingGenerateShowsOnlyTheErrorAfterTheCursorIsBack) {
  const struct {
    const char* step;
    // Zero means that the step succeeds, so each row makes exactly one step fail.
    int create_error, fail_write, close_error;
    int code;
  } kCases[] = {
      {"create", 3, 0, 0, 3},     // path not found
      {"write", 0, 2, 0, 112},    // the second block
      {"close", 0, 0, 5, 5},      // access denied
  };
  for (const auto& c : kCases) {
    disk_.log.clear();
    // Assigns to the existing object instead of replacing it, so html_out_ goes on writing to the
    // output that the test inspects. The same writer serves all rows, which also shows that it can
    // be used again after a failed run.
    output_ = FakeOutput();
    output_.create_error = c.create_error;
    output_.fail_write = c.fail_write;
    output_.write_error = c.code;
    output_.close_error = c.close_error;
    form::RunHandler(messages_, [&] {
      form::RunGenerate("fav", "page.htm", html_out_, ctx_);
    });
    // Comparing the whole list rules out a success message beside the error, and an error box
    // shown while the cursor is still busy.
    EXPECT_EQ(Events(),
              (Log{"cursor busy", "cursor back",
                   "error " + favorites::InOutErrorMessage(c.code) + "."}))
        << c.step;
    EXPECT_EQ(output_.open_files, 0) << c.step;
    EXPECT_FALSE(generate_mode_) << c.step;
  }
}

TEST_F(Handlers, AnyExceptionFromTheWalkGivesTheCursorBackAndShowsTheError) {
  for (const int throw_at : {1, 3}) {  // the first search, one further down
    disk_.log.clear();
    disk_.ThrowAt(throw_at);
    form::RunHandler(messages_, [&] {
      form::RunScan("fav", generate_mode_, html_out_, ctx_);
    });
    const Log events = Events();
    ASSERT_EQ(events.size(), 3u) << throw_at;
    EXPECT_EQ(events[0], "cursor busy");
    EXPECT_EQ(events[1], "cursor back");
    // The text of std::bad_alloc differs between standard libraries, so only the prefix and the
    // closing full stop are fixed.
    EXPECT_EQ(events[2].rfind("error ", 0), 0u) << events[2];
    EXPECT_EQ(events[2].back(), '.');
  }
}

// Neither a missing folder nor an empty box reaches the walk or the output:
// the page that stands is left as it was.
TEST_F(Handlers, MissingFolderOrEmptyBoxIsAnErrorBeforeAnythingIsTouched) {
  const std::string kMissing =
      "error Cannot read folder 'nowhere': " + std::string(FakeDisk::kNoSuchFolder) + ".";
  const struct {
    const char* what;
    std::function<void()> action;
    std::string shown;
  } kCases[] = {
      {"scan of a missing folder",
       [&] { form::RunScan("nowhere", generate_mode_, html_out_, ctx_); }, kMissing},
      {"generate of a missing folder",
       [&] { form::RunGenerate("nowhere", "page.htm", html_out_, ctx_); }, kMissing},
      {"export of a missing folder",
       [&] { form::RunExport("nowhere", "b.html", output_, ctx_); }, kMissing},
      {"scan of an empty box",
       [&] { form::RunScan("", generate_mode_, html_out_, ctx_); },
       "error No favorites directory given."},
      {"generate with no folder",
       [&] { form::RunGenerate("", "page.htm", html_out_, ctx_); },
       "error No favorites directory given."},
      {"generate with no output file",
       [&] { form::RunGenerate("fav", "", html_out_, ctx_); },
       "error No output file given."},
      {"export with no file", [&] { form::RunExport("fav", "", output_, ctx_); },
       "error No output file given."},
      {"tree page of a missing folder",
       [&] { form::RunTreePage("nowhere", "t.html", output_, ctx_); }, kMissing},
      {"tree page with no file", [&] { form::RunTreePage("fav", "", output_, ctx_); },
       "error No output file given."},
  };
  for (const auto& c : kCases) {
    disk_.log.clear();
    // A new output has an empty name, which is how the check below can tell that no file was
    // created for this row.
    output_ = FakeOutput();
    form::RunHandler(messages_, c.action);
    const Log events = Events();
    ASSERT_FALSE(events.empty()) << c.what;
    // Only the last event is compared, so the test leaves open whether the cursor changes before
    // the error is found.
    EXPECT_EQ(events.back(), c.shown) << c.what;
    // Position() returns the log's size for an entry that is not there, so equality means that the
    // folder "fav" was never searched.
    EXPECT_EQ(Position("open fav/*.*"), disk_.log.size()) << c.what << ": walked";
    EXPECT_EQ(output_.name, "") << c.what << ": output created";
    EXPECT_TRUE(listing_.lines.empty()) << c.what;
    EXPECT_FALSE(generate_mode_) << c.what;
  }
}

// The menu's export writes what `pindrel-cli export` writes, then says
// where the links went and how to take them into a browser.
TEST_F(Handlers, ExportWritesTheBookmarksFileThenSaysWhereAndHow) {
  // "N/A" is what a shortcut without a URL reads as. It makes the tree hold two links and one
  // shortcut to leave out.
  disk_.AddFile("fav/Links/none.url", "N/A");
  form::RunHandler(messages_, [&] { form::RunExport("fav", "b.html", output_, ctx_); });
  FakeOutput direct;
  // Exports the same tree a second time, straight to another output, to get the expected bytes and
  // counts. This walk also writes to the disk's log, but Events() drops such entries, so the three
  // events below are still those of the action.
  const favorites::ExportCounts counts = favorites::ExportBookmarks(
      "fav", "b.html", disk_, direct, favorites::AnsiCodePage::Default(), nullptr);
  EXPECT_EQ(output_.contents, direct.contents);
  EXPECT_TRUE(output_.closed);
  EXPECT_EQ(counts.links, 2u);
  const Log events = Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1], "cursor back");
  EXPECT_EQ(events[2], "information " + form::ExportedText(counts, "b.html"));
  EXPECT_EQ(form::ExportedText(counts, "b.html").rfind(
                "2 links exported to 'b.html'.\n1 shortcut without a URL left out.\n", 0),
            0u);
  EXPECT_NE(events[2].find("Firefox"), std::string::npos);
  EXPECT_NE(events[2].find("Chromium"), std::string::npos);
}

// A disk that cannot read some folders (left empty) and shortcuts, and
// tells `unread` as the machine's disk tells it.
class UnreadableDisk : public FakeDisk {
 public:
  explicit UnreadableDisk(form::UnreadParts& unread) : unread_(unread) {}
  std::unique_ptr<favorites::DirSearch> Search(const std::string& pattern, int attrs) override {
    for (const std::string& folder : locked_folders) {
      if (pattern.rfind(folder + "/", 0) == 0) {
        unread_.CannotRead(folder, folder, "Permission denied");
        break;  // and found empty
      }
    }
    // The search still goes to the base class, so a locked folder is found empty only as long as
    // the test adds nothing below it.
    return FakeDisk::Search(pattern, attrs);
  }
  std::string ReadShortcutURL(const std::string& path) override {
    for (const std::string& file : locked_files) {
      if (path == file) {
        unread_.CannotRead(path, path, "Permission denied");
        // The same value as for a shortcut without a URL; only the report to unread_ tells the two
        // apart.
        return "N/A";
      }
    }
    return FakeDisk::ReadShortcutURL(path);
  }
  std::vector<std::string> locked_folders, locked_files;

 private:
  form::UnreadParts& unread_;
};

// Each closing box names what could not be read under its first paragraph,
// as pindrel-cli names it; an unreadable shortcut is not one "without a
// URL"; the next action starts afresh.
TEST(UnreadParts, AreNamedInTheClosingBoxOfEachAction) {
  // One object serves both sides: the disk adds to it during the walk, and the actions reach it
  // through the context to name its entries in the closing box.
  form::UnreadParts unread;
  UnreadableDisk disk(unread);
  disk.tell_files = true;
  disk.AddFile("fav/Start.url", "https://start.example/");
  disk.AddFile("fav/none.url", "N/A");
  disk.AddFile("fav/secret.url", "https://secret.example/");
  disk.AddDir("fav/Locked");
  disk.locked_folders = {"fav/Locked"};
  disk.locked_files = {"fav/secret.url"};
  Log log;
  ListingLines listing;
  LoggedCursor cursor(log);
  LoggedMessages messages(log);
  const form::ActionContext ctx{disk, listing, cursor, messages, &unread};
  FakeOutput output;
  bool generate_mode = false;
  favorites::HtmlWriter html_out(output, generate_mode);
  const std::string kUnread =
      "\n\nCould not read 2 folders or shortcuts:\n"
      "'fav/Locked': Permission denied\n'fav/secret.url': Permission denied";

  form::RunHandler(messages, [&] { form::RunGenerate("fav", "page.htm", html_out, ctx); });
  EXPECT_EQ(log.back(), "information HTML page succesfully generated." + kUnread);
  // The tree page's box asks whether to open the page, and says what the
  // user chose.
  bool open = true;
  form::RunHandler(messages, [&] { open = form::RunTreePage("fav", "tree.html", output, ctx); });
  EXPECT_FALSE(open);
  EXPECT_EQ(log.back().rfind("question The tree page of ", 0), 0u) << log.back();
  const std::string kQuestion = "\n\nOpen it in the browser now?";
  // Compares just the end of the box: the unread parts come after the page's own text and before
  // the question, which stays last.
  EXPECT_EQ(log.back().substr(log.back().size() - kUnread.size() - kQuestion.size()),
            kUnread + kQuestion)
      << "named once";
  messages.answer = true;
  form::RunHandler(messages, [&] { open = form::RunTreePage("fav", "tree.html", output, ctx); });
  EXPECT_TRUE(open);
  form::RunHandler(messages, [&] { form::RunExport("fav", "b.html", output, ctx); });
  // Of the three shortcuts, Start is the one link, none.url the one without a URL, and secret.url
  // is in neither count, only among the unread parts.
  EXPECT_EQ(log.back().rfind("information 1 link exported to 'b.html'.\n"
                             "1 shortcut without a URL left out." + kUnread + "\n\nTo import",
                             0),
            0u)
      << testing::PrintToString(log.back());

  // With fav/Locked these five make six unread parts. secret.url can be read again, so a count of
  // seven would mean that the earlier report had been kept.
  disk.locked_files = {"fav/a.url", "fav/b.url", "fav/c.url", "fav/d.url", "fav/e.url"};
  for (const std::string& file : disk.locked_files) disk.AddFile(file, "https://x.example/");
  form::RunHandler(messages, [&] { form::RunGenerate("fav", "page.htm", html_out, ctx); });
  EXPECT_EQ(unread.size(), 6u);
  EXPECT_NE(log.back().find("\nCould not read 6 folders or shortcuts:\n'fav/Locked'"),
            std::string::npos);
  // The box names five parts, the folder and a to d, and counts the rest: 6 - 5 = 1. The expected
  // ending is 42 characters long: 30 for the line of d.url, one line break and 11 for "and 1
  // more."
  EXPECT_EQ(log.back().substr(log.back().size() - 42),
            "'fav/d.url': Permission denied\nand 1 more.");

  // With nothing locked the box has no second paragraph, so the six parts of the previous action
  // must have been dropped.
  disk.locked_folders.clear();
  disk.locked_files.clear();
  form::RunHandler(messages, [&] { form::RunGenerate("fav", "page.htm", html_out, ctx); });
  EXPECT_EQ(log.back(), "information HTML page succesfully generated.");
}

TEST(ExportFileBeside, TakesThePagesFolder) {
  // The platform's first separator, so the expected paths are built with "/" on Linux and "\" on
  // Windows.
  const std::string sep(1, form::kPathSeparators[0]);
  EXPECT_EQ(form::ExportFileBeside(sep + "home" + sep + "ann" + sep + "page.htm"),
            sep + "home" + sep + "ann" + sep + "bookmarks.html");
  EXPECT_EQ(form::ExportFileBeside("page.htm"), "bookmarks.html");
  EXPECT_EQ(form::ExportFileBeside(""), "bookmarks.html");
}

TEST(AboutText, NamesTheVersionTheLicenceAndTheHome) {
  const std::string text = form::AboutText();
  // The version is joined to its neighbours as adjacent string literals, so PINDREL_VERSION has to
  // be defined as a quoted string.
  EXPECT_EQ(text.rfind("Pindrel " PINDREL_VERSION "\n", 0), 0u) << text;
  EXPECT_NE(text.find("MIT"), std::string::npos);
  EXPECT_NE(text.find(form::kProjectHome), std::string::npos);
}

// The full stop is added whatever the message ends with: "Disk full." is shown with two, and an
// empty message as a lone full stop.
TEST(RunHandler, ShowsTheMessageWithOneFullStopAppendedAndGoesOn) {
  Log log;
  LoggedMessages messages(log);
  const struct {
    const char* message;
    const char* shown;
  } kCases[] = {
      {"File access denied", "error File access denied."},
      {"Disk full.", "error Disk full.."},
      {"", "error ."},
  };
  for (const auto& c : kCases) {
    log.clear();
    form::RunHandler(messages, [&] { throw std::runtime_error(c.message); });
    EXPECT_EQ(log, (Log{c.shown}));
  }
  // A failed file operation adds its file and the system's reason, where it
  // knows both, on a line of its own.
  const struct {
    // The full stop goes after the message on the first line, while the reason on the second is
    // shown as it stands, with or without its own. A file name with an empty reason adds no second
    // line, as the third row shows.
    favorites::EInOutError error;
    const char* shown;
  } kFileCases[] = {
      {favorites::EInOutError(3, "create", "nodir/page.htm", "No such file or directory"),
       "error Invalid filename.\n'nodir/page.htm': No such file or directory"},
      {favorites::EInOutError(112, "write", "p.htm", "There is not enough space on the disk."),
       "error I/O error 112.\n'p.htm': There is not enough space on the disk."},
      {favorites::EInOutError(5, "create", "p.htm", ""), "error File access denied."},
      {favorites::EInOutError(5), "error File access denied."},
  };
  for (const auto& c : kFileCases) {
    log.clear();
    form::RunHandler(messages, [&] { throw c.error; });
    EXPECT_EQ(log, (Log{c.shown}));
  }
  log.clear();
  // An int is not a std::exception and has no message to show, so a fixed text takes its place.
  form::RunHandler(messages, [] { throw 42; });
  EXPECT_EQ(log, (Log{"error Unknown error."}));
  log.clear();
  // An action that does not throw must run and leave the log empty: RunHandler() adds no box of
  // its own on success.
  bool ran = false;
  form::RunHandler(messages, [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(log.empty());
}

}  // namespace
