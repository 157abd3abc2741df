// The notes watcher on the GLib main loop, as the window runs it (no display needed).
#if __has_include(<glib.h>)  // built with the window layer
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/gtk_notes_watch.h"
#include "platform/notes_events.h"
#include "support/temp_dir.h"

namespace vardik_platform {
namespace {

namespace fs = std::filesystem;
using vardik_lib::test::TempDir;
using vardik_lib::test::write_file;

// Runs the default main context until `done` holds or `limit` has passed.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < give_up) {
    // Without blocking, so that the bound holds when nothing is pending.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(5000);
  }
  return done();
}

TEST(MainLoopNotesWatch, SendsBatchesAndFailuresUntilStopped) {
  TempDir dir;
  const fs::path ws = dir.path() / "ws";
  write_file(ws / "notes/a.md", "a");
  std::vector<std::string> sent;
  MainLoopNotesWatch watch([&](const std::string& script) { sent.push_back(script); });

  watch.follow(ws.string());
  write_file(ws / "notes/b.md", "b");
  ASSERT_TRUE(iterate_until([&] { return !sent.empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(sent, std::vector<std::string>{notes_changed_script(std::vector<std::string>{"b.md"}, {})});

  // The same workspace again keeps the watch that runs.
  const NotesWatcher* running = watch.watcher();
  watch.follow(ws.string());
  EXPECT_EQ(watch.watcher(), running);

  // Another workspace replaces it; one without a notes folder is told once.
  const fs::path other = dir.path() / "other";
  fs::create_directories(other);
  sent.clear();
  watch.follow(other.string());
  EXPECT_EQ(sent, std::vector<std::string>{notes_watch_failed_script("No such file or directory (os error 2)")});
  // Asked again (a page loaded anew opens it): tried again and told again, until it can be watched.
  watch.follow(other.string());
  EXPECT_EQ(sent, std::vector<std::string>(2, notes_watch_failed_script("No such file or directory (os error 2)")));
  fs::create_directories(other / "notes");
  sent.clear();
  watch.follow(other.string());
  write_file(other / "notes/n.md", "n");
  ASSERT_TRUE(iterate_until([&] { return !sent.empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(sent, std::vector<std::string>{notes_changed_script(std::vector<std::string>{"n.md"}, {})});

  // A change waiting for its batch when the watch stops is never sent.
  watch.follow(ws.string());
  sent.clear();
  write_file(ws / "notes/c.md", "c");
  ASSERT_TRUE(iterate_until([&] { return watch.watcher()->due_at().has_value(); }, std::chrono::seconds(10)));
  watch.stop();
  write_file(ws / "notes/d.md", "d");
  iterate_until([] { return false; }, std::chrono::seconds(1));
  EXPECT_EQ(sent, std::vector<std::string>{});
}

}  // namespace
}  // namespace vardik_platform
#endif
