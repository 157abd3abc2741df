// The notes watcher on a real folder: what it reports for changes made from outside, what
// it never looks at, and how it fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "lib/atomic_file.h"
#include "lib/file_descriptor.h"
#include "platform/change_batch.h"
#include "platform/notes_events.h"
#include "platform/notes_watcher.h"
#include "support/temp_dir.h"

namespace vardik_platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Paths = std::set<std::string>;
using vardik_lib::test::TempDir;
using vardik_lib::test::write_file;
using Clock = ChangeBatch::Clock;

// The temporary stream is destroyed at the end of the statement, so the file is closed again
// before this returns. Tests that need a file left open use Writer instead.
void append(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::app) << text; }

// A workspace with notes/top.md and notes/a/b/n.md, and beside it a folder outside the
// workspace holding in/x.md and in/sub/y.md.
struct Workspace {
  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order they are declared.
  TempDir dir;
  fs::path ws = dir.path() / "ws";
  fs::path notes = ws / "notes";
  fs::path outside = dir.path() / "outside";

  // Relies on write_file to make the missing parent folders, as nothing else here creates them.
  Workspace() {
    write_file(notes / "top.md", "top\n");
    write_file(notes / "a/b/n.md", "n\n");
    write_file(ws / "settings.json", "{}");
    write_file(outside / "in/x.md", "x\n");
    write_file(outside / "in/sub/y.md", "y\n");
  }
};

// Drives a NotesWatcher by hand and records what it reports. The callbacks hold a pointer to this
// object, so it must stay where it was built. Nothing is read from the descriptor except while
// run_until is looping, which lets a test queue up several changes first.
struct Watch {
  std::vector<std::vector<std::string>> batches;
  std::vector<std::string> writing;  // as the latest report had it
  int anything_changed = 0;  // reports that anything may have changed
  std::vector<std::string> failures;
  // Declared after the records its callbacks write to, so they exist before it is built and
  // outlive it.
  NotesWatcher watcher;
  int markers = 0;

  explicit Watch(const fs::path& notes, InotifyCalls calls = {}, ChangeBatch::Timing timing = {})
      : watcher(notes,
                {[this](const ChangedPaths& paths, const std::vector<std::string>& now_writing) {
                   // A report without paths means the changes are not known one by one, which is
                   // different from an empty list, so it is counted and not stored.
                   if (paths) batches.push_back(*paths);
                   else ++anything_changed;
                   writing = now_writing;
                 },
                 [this](const std::string& error) { failures.push_back(error); }},
                std::move(calls), timing) {
    // Started in the body, once every member is initialised, because a failure can be reported
    // during the start itself. Several tests check failures right after construction.
    watcher.start();
  }

  // Runs the watcher's loop until `done` holds; false after `limit`.
  bool run_until(const std::function<bool()>& done, Clock::duration limit = 10s) {
    const auto give_up = Clock::now() + limit;
    while (!done()) {
      const auto now = Clock::now();
      if (now >= give_up) return false;
      auto wait = std::chrono::ceil<std::chrono::milliseconds>(give_up - now);
      // Sleeps until the batch falls due if that is sooner than the limit. Rounding up matters:
      // 0.4 ms cut down to 0 would make the loop spin until the due time, whereas 1 ms wakes just
      // after it.
      if (const auto due = watcher.due_at()) wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*due - now));
      pollfd fd{watcher.fd(), POLLIN, 0};
      // With no open descriptor, poll gets zero entries and merely sleeps. The wait is held at 0
      // or more because a batch may already be overdue, and poll takes a negative timeout as
      // waiting without end.
      if (::poll(&fd, watcher.fd() >= 0 ? 1 : 0, static_cast<int>(std::max<int64_t>(wait.count(), 0))) > 0) {
        watcher.read_events();
      }
      // Called on each round, also when poll timed out, since a batch falls due by time passing
      // and not by a new event.
      watcher.report_if_due();
    }
    return true;
  }

  // Longer than any batch may wait.
  void run_a_while() { run_until([] { return false; }, 1s); }

  // Everything reported for what `act` did: a note written into the notes folder after it
  // marks the end, as its events queue behind those of `act`.
  Paths reported_for(const std::function<void()>& act, const fs::path& notes) {
    act();
    // Numbered, so that a marker from an earlier step cannot end this one too soon.
    const std::string marker = "marker-" + std::to_string(++markers) + ".md";
    write_file(notes / marker, "");
    // Batches before this index belong to earlier steps and are left out of both the search and
    // the result.
    const size_t first = batches.size();
    const auto seen = [&] {
      for (size_t i = first; i < batches.size(); ++i) {
        for (const auto& path : batches[i]) {
          if (path == marker) return true;
        }
      }
      return false;
    };
    // An EXPECT, since a fatal ASSERT returns without a value and cannot be used in a function
    // that returns one. On a timeout the paths gathered so far are still handed back.
    EXPECT_TRUE(run_until(seen)) << "no report of " << marker;
    Paths all;
    // The changes and the marker may fall into different batches, so all the new ones are merged.
    // The set also drops a path that was reported in more than one of them.
    for (size_t i = first; i < batches.size(); ++i) all.insert(batches[i].begin(), batches[i].end());
    all.erase(marker);
    return all;
  }
};

// The expected paths are relative to the notes folder and compared as a whole set, so an
// unexpected path fails the step just as a missing one does.
struct Step {
  std::function<void(const Workspace&)> act;
  Paths expected;
};

// The steps run in order on one workspace and one watcher. A second step usually shows whether the
// watches followed what the first one did.
struct Case {
  const char* what;
  std::vector<Step> steps;
};

TEST(NotesWatcher, ReportsWhatChangedBelowTheNotesFolder) {
  const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD
  // What is reported depends on how a folder changes. Renamed inside the notes, it gives its old
  // and new names without the notes in it; moved out, its old name alone. Removed, made or moved
  // in, it gives the entries below it as well.
  const std::vector<Case> cases = {
      {"a note added in a nested folder", {{[](auto& w) { write_file(w.notes / "a/b/new.md", "new"); }, {"a/b/new.md"}}}},
      {"a note changed", {{[](auto& w) { append(w.notes / "a/b/n.md", "more"); }, {"a/b/n.md"}}}},
      {"a note removed", {{[](auto& w) { fs::remove(w.notes / "a/b/n.md"); }, {"a/b/n.md"}}}},
      {"a note moved to another folder",
       {{[](auto& w) { fs::rename(w.notes / "a/b/n.md", w.notes / "a/m.md"); }, {"a/b/n.md", "a/m.md"}}}},
      {"a folder removed", {{[](auto& w) { fs::remove_all(w.notes / "a/b"); }, {"a/b", "a/b/n.md"}}}},
      {"a folder renamed, then a note in it changed",
       {{[](auto& w) { fs::rename(w.notes / "a/b", w.notes / "c"); }, {"a/b", "c"}},
        {[](auto& w) { append(w.notes / "c/n.md", "more"); }, {"c/n.md"}}}},
      {"a folder made with a note written into it right away",
       {{[](auto& w) { write_file(w.notes / "a/new/deeper/x.md", "x"); }, {"a/new", "a/new/deeper", "a/new/deeper/x.md"}},
        {[](auto& w) { write_file(w.notes / "a/new/deeper/z.md", "z"); }, {"a/new/deeper/z.md"}}}},
      {"a folder of notes moved in from outside",
       {{[](auto& w) { fs::rename(w.outside / "in", w.notes / "a/in"); }, {"a/in", "a/in/x.md", "a/in/sub", "a/in/sub/y.md"}},
        {[](auto& w) { append(w.notes / "a/in/sub/y.md", "more"); }, {"a/in/sub/y.md"}}}},
      {"a folder moved out, then changed where it went",
       {{[](auto& w) { fs::rename(w.notes / "a/b", w.outside / "b"); }, {"a/b"}},
        {[](auto& w) { append(w.outside / "b/n.md", "more"); }, {}}}},
      {"notes written by the atomic writer: no temporary name",
       {{[](auto& w) {
           // A failed ASSERT here leaves the lambda but not the test, so the comparison of paths
           // still runs afterwards.
           ASSERT_TRUE(vardik_lib::write_file_atomic(w.notes / "a/b/n.md", "replaced"));
           ASSERT_TRUE(vardik_lib::write_file_atomic(w.notes / "fresh.md", "fresh"));
         },
         {"a/b/n.md", "fresh.md"}}}},
      {"a hidden folder, as a repository keeps its own, and hidden files: nothing, as the tree shows none",
       {{[](auto& w) {
           // The second step writes into this same folder, now that it exists, to show that no
           // watch was placed on it either.
           write_file(w.notes / ".git/objects/ab/cdef", "x");
           write_file(w.notes / "a/.hidden.md", "x");
         },
         {}},
        {[](auto& w) { write_file(w.notes / ".git/objects/ab/more", "x"); }, {}}}},
      {"changes outside the notes folder",
       {{[](auto& w) {
           write_file(w.ws / "settings.json", "{\"a\":1}");
           write_file(w.ws / "assets/i.png", "png");
           append(w.outside / "in/x.md", "more");
         },
         {}}}},
      {"a link made inside to a folder outside, then that folder changed",
       {{[](auto& w) { fs::create_directory_symlink(w.outside / "in", w.notes / "a/link"); }, {"a/link"}},
        {[](auto& w) {
           // The link itself was reported as a new entry in the step before. Its target must not
           // be entered, so neither a new note nor a new folder there may appear.
           write_file(w.outside / "in/new.md", "new");
           write_file(w.outside / "in/more/z.md", "z");
         },
         {}}}},
      {"a name that is not UTF-8", {{[](auto& w) { write_file(w.notes / "a/bad\xFF.md", "b"); }, {"a/bad" + replacement + ".md"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folders and watcher, so no case sees leftovers of another.
    Workspace w;
    Watch watch(w.notes);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1));
      EXPECT_EQ(watch.reported_for([&] { c.steps[i].act(w); }, w.notes), c.steps[i].expected);
    }
    EXPECT_EQ(watch.failures, std::vector<std::string>{});
  }
}

// Another program holding a note open for writing, as a sync client or an editor does.
struct Writer {
  // Kept as a member so that the file stays open from one step to the next, until a step resets
  // it.
  vardik_lib::FileDescriptor fd;
  // The flags contain no O_CREAT, so the note has to exist already.
  void open(const fs::path& file, int flags) {
    fd = vardik_lib::FileDescriptor(::open(file.c_str(), O_WRONLY | O_CLOEXEC | flags));
    ASSERT_TRUE(fd.valid());
  }
  // Writes straight to the descriptor. A buffered stream could hold the text back, and then no
  // modification would be seen until the file was flushed or closed.
  void write(const std::string& text) { ASSERT_EQ(::write(fd.get(), text.data(), text.size()), ssize_t(text.size())); }
};

// Each step checks two things: the paths reported, and the notes that remain modified but not
// closed. A note leaves the second list when it is closed, removed, replaced or moved, and it
// follows a renamed parent folder to its new path.
TEST(NotesWatcher, ReportsTheNotesAnotherProgramHasModifiedAndNotClosed) {
  struct WriterStep {
    std::function<void(const Workspace&, Writer&)> act;
    Paths paths;
    std::vector<std::string> writing;
  };
  struct WriterCase {
    const char* what;
    std::vector<WriterStep> steps;
  };
  // Returns with the descriptor still open, which is the state most cases start from. O_APPEND
  // keeps the old text, so the write is the first modification; truncating has its own case.
  const auto half_written = [](const Workspace& w, Writer& writer) {
    writer.open(w.notes / "a/b/n.md", O_APPEND);
    writer.write("first half\n");
  };
  // In the removal and rename cases the writer still holds its descriptor. The old file lives on
  // for it, but no longer under the path the list named, so waiting for a close there would be
  // pointless.
  const std::vector<WriterCase> cases = {
      {"written, paused, then closed",
       {{half_written, {"a/b/n.md"}, {"a/b/n.md"}},
        {[](auto&, Writer& writer) { writer.write("more\n"); }, {"a/b/n.md"}, {"a/b/n.md"}},
        {[](auto&, Writer& writer) { writer.fd.reset(); }, {"a/b/n.md"}, {}}}},
      {"opened to truncate, nothing written yet",
       {{[](const Workspace& w, Writer& writer) { writer.open(w.notes / "top.md", O_TRUNC); }, {"top.md"}, {"top.md"}},
        {[](auto&, Writer& writer) { writer.fd.reset(); }, {"top.md"}, {}}}},
      {"opened for writing but never written: nothing to wait for",
       {{[](const Workspace& w, Writer& writer) { writer.open(w.notes / "top.md", 0); }, {}, {}}}},
      {"written and closed at once, as the atomic writer or an editor saves",
       {{[](const Workspace& w, Writer&) {
           append(w.notes / "top.md", "more");
           ASSERT_TRUE(vardik_lib::write_file_atomic(w.notes / "a/b/n.md", "replaced"));
         },
         {"a/b/n.md", "top.md"},
         {}}}},
      {"removed while written", {{half_written, {"a/b/n.md"}, {"a/b/n.md"}}, {[](const Workspace& w, Writer&) { fs::remove(w.notes / "a/b/n.md"); }, {"a/b/n.md"}, {}}}},
      {"replaced by a rename while written",
       {{half_written, {"a/b/n.md"}, {"a/b/n.md"}},
        {[](const Workspace& w, Writer&) { ASSERT_TRUE(vardik_lib::write_file_atomic(w.notes / "a/b/n.md", "new")); }, {"a/b/n.md"}, {}}}},
      {"moved to another name while written",
       {{half_written, {"a/b/n.md"}, {"a/b/n.md"}},
        {[](const Workspace& w, Writer&) { fs::rename(w.notes / "a/b/n.md", w.notes / "m.md"); }, {"a/b/n.md", "m.md"}, {}}}},
      {"its folder renamed while written, then closed",
       {{half_written, {"a/b/n.md"}, {"a/b/n.md"}},
        {[](const Workspace& w, Writer&) { fs::rename(w.notes / "a", w.notes / "c"); }, {"a", "c"}, {"c/b/n.md"}},
        {[](auto&, Writer& writer) { writer.fd.reset(); }, {"c/b/n.md"}, {}}}},
      {"its folder moved out while written",
       {{half_written, {"a/b/n.md"}, {"a/b/n.md"}},
        {[](const Workspace& w, Writer&) { fs::rename(w.notes / "a", w.outside / "a"); }, {"a"}, {}}}},
      {"its folder removed while written",
       {{half_written, {"a/b/n.md"}, {"a/b/n.md"}},
        {[](const Workspace& w, Writer&) { fs::remove_all(w.notes / "a"); }, {"a", "a/b", "a/b/n.md"}, {}}}},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace w;
    Watch watch(w.notes);
    Writer writer;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i + 1));
      EXPECT_EQ(watch.reported_for([&] { c.steps[i].act(w, writer); }, w.notes), c.steps[i].paths);
      // The list sent with the latest report and the one the watcher returns when asked must
      // agree. The marker note is missing from both because it was closed as soon as it was
      // written.
      EXPECT_EQ(watch.writing, c.steps[i].writing);
      EXPECT_EQ(watch.watcher.writing(), c.steps[i].writing);
    }
  }
}

TEST(NotesWatcher, TheEndOfAWriteThePageWasToldOfIsReportedAtOnce) {
  // Batches that would wait an hour: only news the page waits for comes sooner.
  Workspace w;
  Watch watch(w.notes, {}, {.quiet = 1h, .longest = 1h});
  Writer writer;
  writer.open(w.notes / "top.md", O_APPEND);
  writer.write("half");
  // Waits until the write has been read and has opened a batch; without one, the call below would
  // have nothing to report.
  ASSERT_TRUE(watch.run_until([&] { return watch.watcher.due_at().has_value(); }));
  // Passes a time two hours ahead, so the batch counts as due without an hour of real waiting.
  watch.watcher.report_if_due(Clock::now() + 2h);
  ASSERT_EQ(watch.batches, (std::vector<std::vector<std::string>>{{"top.md"}}));
  ASSERT_EQ(watch.writing, std::vector<std::string>{"top.md"});

  writer.fd.reset();
  // run_until gives up after ten seconds, far less than the hour a normal batch would take here,
  // so success means the close brought the report forward.
  ASSERT_TRUE(watch.run_until([&] { return watch.batches.size() == 2; }));
  EXPECT_EQ(watch.batches[1], std::vector<std::string>{"top.md"});
  EXPECT_EQ(watch.writing, std::vector<std::string>{});

  // A note written and closed between two reports was never news to the page: it waits.
  append(w.notes / "top.md", "more");
  watch.run_a_while();
  // The change sits in a batch that is an hour from due, so the count stays at the two reports
  // from before.
  EXPECT_EQ(watch.batches.size(), 2u);
}

TEST(NotesWatcher, WatchesOnlyRealFoldersAndNeverOpensSpecialFiles) {
  Workspace w;
  // The links exist before the watcher starts, so this covers the first scan; a link made later is
  // covered by a case above. Following the loop link would lead back into its own parent again and
  // again.
  fs::create_directory_symlink(w.outside / "in", w.notes / "folder-link");
  fs::create_symlink(w.outside / "in/x.md", w.notes / "note-link.md");
  fs::create_directory_symlink(w.notes / "a", w.notes / "a/b/loop");
  // Opening a FIFO for reading normally blocks until a writer appears, so a scan that opened each
  // entry would hang here.
  ASSERT_EQ(::mkfifo((w.notes / "a/pipe.md").c_str(), 0644), 0);
  Watch watch(w.notes);
  EXPECT_EQ(watch.watcher.watch_count(), 3u);  // notes, a, a/b
  const Paths reported = watch.reported_for(
      [&] {
        append(w.outside / "in/x.md", "through the link");
        write_file(w.outside / "in/sub/new.md", "new");
      },
      w.notes);
  EXPECT_EQ(reported, Paths{});
}

TEST(NotesWatcher, ANotesFolderThatIsALinkIsWatchedWhereItLeads) {
  // As the note tree lists it.
  Workspace w;
  // The real folder lies outside the workspace under another name, yet the expected path is still
  // relative to the notes folder.
  fs::rename(w.notes, w.dir.path() / "real-notes");
  fs::create_directory_symlink(w.dir.path() / "real-notes", w.notes);
  Watch watch(w.notes);
  EXPECT_EQ(watch.reported_for([&] { write_file(w.dir.path() / "real-notes/a/b/new.md", "new"); }, w.notes),
            Paths{"a/b/new.md"});
}

// inotify_add_watch failing from the n-th call on (1-based) with `error`.
InotifyCalls failing_watch_from(int n, int error) {
  InotifyCalls calls;
  // The counter lives in the lambda, so each InotifyCalls made here starts from zero. With n = 3,
  // the first two calls reach the kernel and the third and later ones fail.
  calls.add_watch = [n, error, count = 0](int fd, const char* path, uint32_t mask) mutable {
    if (++count >= n) {
      // Set just before returning -1, as the real call does, because the error text the tests
      // expect is made from this number.
      errno = error;
      return -1;
    }
    return ::inotify_add_watch(fd, path, mask);
  };
  return calls;
}

TEST(NotesWatcher, AFolderThatCannotBeWatchedIsReportedOnceAndTheRestGoesOn) {
  struct FailureCase {
    const char* what;
    // A function and not a value, so that each case gets calls with a fresh counter.
    std::function<InotifyCalls()> calls;
    std::string error;
    size_t watches;
  };
  // Replaces the creation of the inotify instance alone; the other calls keep their defaults.
  InotifyCalls no_instance;
  no_instance.init = [](int) {
    errno = EMFILE;
    return -1;
  };
  const std::vector<FailureCase> cases = {
      {"no inotify instance left", [&] { return no_instance; }, "Too many open files (os error 24)", 0},
      {"the watch limit reached at the notes folder", [] { return failing_watch_from(1, ENOSPC); },
       "No space left on device (os error 28)", 0},
      // Breadth first: notes and a are watched, a/b is not.
      {"the watch limit reached below", [] { return failing_watch_from(3, ENOSPC); },
       "No space left on device (os error 28)", 2},
      {"out of kernel memory below", [] { return failing_watch_from(2, ENOMEM); },
       "Cannot allocate memory (os error 12)", 1},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace w;
    Watch watch(w.notes, c.calls());
    EXPECT_EQ(watch.failures, std::vector<std::string>{c.error});
    EXPECT_EQ(watch.watcher.watch_count(), c.watches);
    // Without a single watch the descriptor is closed and no marker could ever be reported, so the
    // rest of the case would just time out.
    if (c.watches == 0) {
      EXPECT_EQ(watch.watcher.fd(), -1);
      continue;
    }
    // A folder made later fails the same way and is not reported again as a failure;
    // the folders that are watched still report.
    EXPECT_EQ(watch.reported_for(
                  [&] {
                    // The new folder is still reported, because its creation is seen by the watch
                    // on the notes folder. Only the attempt to watch the folder itself fails.
                    fs::create_directory(w.notes / "later");
                    append(w.notes / "top.md", "more");
                  },
                  w.notes),
              (Paths{"later", "top.md"}));
    EXPECT_EQ(watch.failures.size(), 1u);
  }
}

TEST(NotesWatcher, AMissingNotesFolderIsAFailure) {
  TempDir dir;
  Watch watch(dir.path() / "notes");
  // Already recorded when the constructor returns, without a turn of the loop.
  EXPECT_EQ(watch.failures, std::vector<std::string>{"No such file or directory (os error 2)"});
  EXPECT_EQ(watch.watcher.fd(), -1);
}

TEST(NotesWatcher, ANotesFolderMovedAwayIsAFailureAndNotFollowed) {
  Workspace w;
  Watch watch(w.notes);
  fs::rename(w.notes, w.outside / "notes");
  // Unlike a folder missing at the start, the move is known only once its event has been read, so
  // the loop has to run.
  ASSERT_TRUE(watch.run_until([&] { return !watch.failures.empty(); }));
  EXPECT_EQ(watch.failures, std::vector<std::string>{"No such file or directory (os error 2)"});
  EXPECT_EQ(watch.watcher.fd(), -1);
  // An inotify watch stays with the folder and not with its path, so one left in place would still
  // see this change.
  append(w.outside / "notes/top.md", "moved");
  watch.run_a_while();
  EXPECT_EQ(watch.batches, std::vector<std::vector<std::string>>{});
}

// As a full queue would: once `lose` is set, what was queued is dropped and only the
// overflow is told.
InotifyCalls losing_events(bool& lose) {
  // `lose` is held by reference: it must outlive the watcher, and a test sets it after the watcher
  // has started.
  InotifyCalls calls;
  calls.read = [&lose](int fd, void* buffer, size_t size) -> ssize_t {
    if (!lose) return ::read(fd, buffer, size);
    // Reset at once, so one overflow is simulated and later reads are real again.
    lose = false;
    char dropped[4096];
    // Empties the queue. This ends only because the descriptor does not block: a read of an empty
    // queue then returns -1.
    while (::read(fd, dropped, sizeof dropped) > 0) {
    }
    inotify_event overflow{};
    // The kernel marks an overflow with descriptor -1, as it belongs to no single watch. The
    // zeroed length means that no name follows the header.
    overflow.wd = -1;
    overflow.mask = IN_Q_OVERFLOW;
    std::memcpy(buffer, &overflow, sizeof overflow);
    return sizeof overflow;
  };
  return calls;
}

// The watches the kernel holds on the inotify descriptor `fd`.
size_t kernel_watches(int fd) {
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
  size_t count = 0;
  for (std::string line; std::getline(info, line);) count += line.starts_with("inotify wd:") ? 1 : 0;
  return count;
}

TEST(NotesWatcher, LostEventsAreReportedAsAnythingChangedAndEveryWatchIsSetUpAgain) {
  Workspace w;
  write_file(w.notes / "gone/x.md", "x\n");
  write_file(w.notes / "away/y.md", "y\n");
  bool lose = false;
  Watch watch(w.notes, losing_events(lose));
  ASSERT_EQ(kernel_watches(watch.watcher.fd()), 5u);  // notes, a, a/b, gone, away

  // Set before the changes, which stay queued until the loop below reads them, so they are all
  // lost together: a note and a folder removed, one folder moved out, one renamed and one made.
  lose = true;
  fs::remove(w.notes / "top.md");
  fs::remove_all(w.notes / "gone");
  fs::rename(w.notes / "away", w.outside / "away");
  fs::rename(w.notes / "a/b", w.notes / "c");
  write_file(w.notes / "late/n.md", "late");
  ASSERT_TRUE(watch.run_until([&] { return watch.anything_changed > 0; }));
  // Not a listing of what is there: that would leave out the notes removed meanwhile.
  EXPECT_EQ(watch.batches, std::vector<std::vector<std::string>>{});
  EXPECT_EQ(watch.anything_changed, 1);

  // Watched where they are now; the folders removed or moved out hold no watch.
  EXPECT_EQ(watch.watcher.watch_count(), 4u);  // notes, a, c, late
  // Must equal the watcher's own count; a higher number would mean that a watch on a removed or
  // moved folder was left over.
  EXPECT_EQ(kernel_watches(watch.watcher.fd()), 4u);
  // Both c and late came into being while events were lost, so their notes are reported only if
  // the new scan found them. The change in away must be missing, as its old watch has to be gone.
  EXPECT_EQ(watch.reported_for(
                [&] {
                  write_file(w.notes / "late/m.md", "m");
                  append(w.notes / "c/n.md", "more");
                  append(w.outside / "away/y.md", "more");
                },
                w.notes),
            (Paths{"c/n.md", "late/m.md"}));
  EXPECT_EQ(watch.anything_changed, 1);
  EXPECT_EQ(watch.failures, std::vector<std::string>{});
}

TEST(NotesWatcher, ANotesFolderGoneWhileEventsWereLostIsAFailureAfterItsReport) {
  Workspace w;
  bool lose = false;
  Watch watch(w.notes, losing_events(lose));
  lose = true;
  fs::rename(w.notes, w.outside / "notes");
  ASSERT_TRUE(watch.run_until([&] { return watch.anything_changed > 0; }));
  // run_until stops in the round that delivers the report, so the failure must have been recorded
  // by the end of that same round.
  EXPECT_EQ(watch.failures, std::vector<std::string>{"No such file or directory (os error 2)"});
  EXPECT_EQ(watch.watcher.fd(), -1);
}

TEST(NotesWatcher, NothingIsReportedOnceStopped) {
  Workspace w;
  Watch watch(w.notes);
  write_file(w.notes / "a/new.md", "new");
  // Makes sure a change is really waiting, so that the empty result at the end shows it was
  // dropped and not just unseen.
  ASSERT_TRUE(watch.run_until([&] { return watch.watcher.due_at().has_value(); }));
  // Saved because the number can't be asked for once the watcher has stopped.
  const int fd = watch.watcher.fd();
  watch.watcher.stop();
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // the descriptor is closed, not left behind
  EXPECT_EQ(watch.watcher.due_at(), std::nullopt);
  // An hour ahead, a batch that was still held would certainly be due.
  watch.watcher.report_if_due(Clock::now() + 1h);
  append(w.notes / "top.md", "after");
  watch.run_a_while();
  EXPECT_EQ(watch.batches, std::vector<std::vector<std::string>>{});
}

TEST(ChangeBatch, IsDueAfterAQuietTimeButNeverLaterThanTheBound) {
  // Times are passed in, so the test needs no sleeping and the results are exact.
  const Clock::time_point t0{};
  struct BatchCase {
    const char* what;
    std::vector<int> changes_ms;
    int due_ms;
  };
  // A batch is due 200 ms after its latest change or 500 ms after its first, whichever comes
  // sooner. Changes at 0 and 150 give min(350, 500) = 350; with changes up to 600 it is min(800,
  // 500) = 500.
  const std::vector<BatchCase> cases = {
      {"one change", {0}, 200},
      {"two changes close together", {0, 150}, 350},
      {"a change every 100 ms", {0, 100, 200, 300, 400, 500, 600}, 500},
      {"a burst at one instant", {0, 0, 0}, 200},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    ChangeBatch batch;
    for (int ms : c.changes_ms) batch.add("p" + std::to_string(ms), t0 + std::chrono::milliseconds(ms));
    EXPECT_EQ(batch.due_at(), t0 + std::chrono::milliseconds(c.due_ms));
  }
  {
    ChangeBatch hastened;
    hastened.add("a.md", t0);
    // Brings the due time forward from 200 to 50 ms. Taking the batch also clears the haste, so a
    // change at 60 ms is due at 260 ms.
    hastened.hasten(t0 + 50ms);
    EXPECT_EQ(hastened.due_at(), t0 + 50ms);
    hastened.take_if_due(t0 + 50ms);
    hastened.add("b.md", t0 + 60ms);
    EXPECT_EQ(hastened.due_at(), t0 + 260ms);  // the next batch waits as usual
  }
  ChangeBatch batch;
  EXPECT_EQ(batch.due_at(), std::nullopt);
  // The repeated path is reported once and the result is sorted. The folder name a does not
  // swallow a.md, which merely starts with the same letter.
  for (const char* path : {"b/x.md", "a.md", "b/x.md", "a"}) batch.add(path, t0);
  // One millisecond early yields nothing and must leave the batch whole for the next call.
  EXPECT_EQ(batch.take_if_due(t0 + 199ms), std::nullopt);
  EXPECT_EQ(batch.take_if_due(t0 + 200ms), ChangedPaths(std::vector<std::string>{"a", "a.md", "b/x.md"}));
  EXPECT_TRUE(batch.empty());

  // Lost events make the whole batch "anything changed", paths before and after them included;
  // the batch after it lists paths again.
  batch.add("a.md", t0);
  batch.add_everything(t0 + 100ms);
  batch.add("b.md", t0 + 150ms);
  // The loss at 100 ms is no reason to hurry: the quiet time runs from the last change, 150 + 200
  // = 350, still below the bound of 500.
  EXPECT_EQ(batch.due_at(), t0 + 350ms);
  // Two levels of optional: the outer one says a batch was due, the empty inner one that anything
  // may have changed. Without in_place, nullopt would make the outer one empty, which means not
  // yet due.
  EXPECT_EQ(batch.take_if_due(t0 + 350ms), std::optional<ChangedPaths>(std::in_place, std::nullopt));
  EXPECT_TRUE(batch.empty());
  batch.add("c.md", t0 + 400ms);
  EXPECT_EQ(batch.take_if_due(t0 + 600ms), ChangedPaths(std::vector<std::string>{"c.md"}));
}

TEST(NotesEvents, NamesGoIntoTheScriptAsStringLiterals) {
  const std::string head = "window.dispatchEvent(new CustomEvent('vardik:notes-changed', { detail: ";
  const std::string tail = " }));";
  // Each name holds something that could break out of a script or a string literal: a closing
  // quote, a backslash and a line break, a closing script tag, and the line separator U+2028.
  const std::vector<std::string> paths = {"a'); alert(1); ('.md", "q\"\\uote\n.md", "</script>.md", "line\xE2\x80\xA8sep.md"};
  const std::string script = notes_changed_script(paths, {paths[1]});
  ASSERT_TRUE(script.starts_with(head) && script.ends_with(tail)) << script;
  // Cuts off the fixed text at both ends and parses what is left, so the names are compared by
  // value, however they were escaped.
  const auto detail = nlohmann::json::parse(script.substr(head.size(), script.size() - head.size() - tail.size()));
  EXPECT_EQ(detail, (nlohmann::json{{"paths", paths}, {"writing", {paths[1]}}}));
  // Null tells the page that anything may have changed, which an empty list of paths would not.
  EXPECT_EQ(notes_changed_script(std::nullopt, {}), head + "{\"paths\":null,\"writing\":[]}" + tail);

  EXPECT_EQ(notes_watch_failed_script("No space left on device (os error 28)"),
            "window.dispatchEvent(new CustomEvent('vardik:notes-watch-failed', { detail: "
            "{\"error\":\"No space left on device (os error 28)\"} }));");
}

}  // namespace
}  // namespace vardik_platform
