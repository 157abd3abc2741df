// Clipboard text and opening paths: the bodies over the platform interfaces, the
// launcher's argument vectors, and the detached start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "commands/file/desktop_commands.h"
#include "platform/desktop_launcher.h"
#include "platform/detached_spawn.h"
#include "support/temp_dir.h"

namespace vardik_lib::commands::file {
namespace {

using vardik_platform::DesktopLauncher;
using Argv = std::vector<std::string>;

// Tests desktop actions at three levels. The command bodies run over a fake clipboard and
// launcher, to show that arguments and errors pass through unchanged. The real launcher runs with
// callbacks that record what it would spawn or ask of the file manager. Last, a real process is
// started detached, and its effects and error messages are observed.
class FakeClipboard final : public vardik_platform::Clipboard {
 public:
  Result<std::string> read_text() override {
    if (!text) return fail("The clipboard holds no text");
    return *text;
  }
  Status write_text(const std::string& t) override {
    text = t;
    return {};
  }
  Result<vardik_platform::RgbaImage> read_image() override { return fail("none"); }
  Status write_image(const vardik_platform::RgbaImage&) override { return fail("none"); }
  std::optional<std::string> text;
};

class FakeLauncher final : public vardik_platform::Launcher {
 public:
  Status open_path(const std::string& path) override { return record("open " + path); }
  Status show_item(const std::string& path) override { return record("show " + path); }
  // The call is noted before the failure is considered, so failed requests also appear in the
  // list.
  Status record(std::string call) {
    calls.push_back(std::move(call));
    if (failure) return fail(*failure);
    return {};
  }
  std::vector<std::string> calls;
  std::optional<std::string> failure;
};

TEST(DesktopCommands, PassThroughTheServices) {
  FakeClipboard clipboard;
  FakeLauncher launcher;
  vardik_platform::Services services{nullptr, &clipboard, &launcher};
  // Nothing has been written yet, so this is the clipboard's own error, unlike the "no display"
  // error given further down when there is no clipboard service.
  EXPECT_EQ(read_clipboard_text(services).error(), "The clipboard holds no text");
  ASSERT_TRUE(write_clipboard_text(services, "a\nb\r\n"));
  EXPECT_EQ(*read_clipboard_text(services), "a\nb\r\n");

  ASSERT_TRUE(open_path(services, "/ws/notes/linux"));
  ASSERT_TRUE(open_path_with_selection(services, "/ws/notes/a b.md"));
  launcher.failure = "No such file or directory (os error 2)";
  EXPECT_EQ(open_path(services, "/x").error(), *launcher.failure);
  EXPECT_EQ(launcher.calls, (Argv{"open /ws/notes/linux", "show /ws/notes/a b.md", "open /x"}));

  vardik_platform::Services none;
  EXPECT_EQ(read_clipboard_text(none).error(), "Clipboard unavailable: no display");
  EXPECT_EQ(write_clipboard_text(none, "x").error(), "Clipboard unavailable: no display");
  EXPECT_FALSE(open_path(none, "/x"));
  EXPECT_FALSE(open_path_with_selection(none, "/x"));
}

TEST(DesktopLauncher, ArgumentVectors) {
  std::vector<Argv> spawned;
  std::vector<std::string> asked;
  bool file_manager_answers = true;
  // The first callback starts a program, the second asks the file manager to select an item by
  // URI. Both only record, and the second can be told to refuse.
  DesktopLauncher launcher(
      [&](const Argv& argv) -> Status {
        spawned.push_back(argv);
        return {};
      },
      [&](const std::string& uri) -> Status {
        asked.push_back(uri);
        if (!file_manager_answers) return fail("The name is not activatable");
        return {};
      });

  ASSERT_TRUE(launcher.open_path("/ws/notes/a b"));
  ASSERT_TRUE(launcher.open_path("--help"));  // never an option of xdg-open
  ASSERT_TRUE(launcher.open_path("https://example.invalid/"));
  // The file manager accepts this request, so nothing is spawned for it. In the URI the space, the
  // UTF-8 bytes of ü and the percent sign are escaped while slashes stay.
  ASSERT_TRUE(launcher.show_item("/ws/notes/a b/ü%.md"));
  // From here on the launcher falls back to opening the folder that holds the item. A trailing
  // slash is ignored when finding it, so /ws/notes/cat/ opens /ws/notes, and the root opens
  // itself.
  file_manager_answers = false;
  ASSERT_TRUE(launcher.show_item("/ws/backups/x.zip"));
  ASSERT_TRUE(launcher.show_item("/ws/notes/cat/"));
  ASSERT_TRUE(launcher.show_item("/"));

  EXPECT_EQ(spawned, (std::vector<Argv>{{"xdg-open", "/ws/notes/a b"},
                                        {"xdg-open", "./--help"},
                                        {"xdg-open", "https://example.invalid/"},
                                        {"xdg-open", "/ws/backups"},
                                        {"xdg-open", "/ws/notes"},
                                        {"xdg-open", "/"}}));
  EXPECT_EQ(asked[0], "file:///ws/notes/a%20b/%C3%BC%25.md");
  // One accepted request and three refused ones: the file manager is asked each time, even after a
  // refusal.
  EXPECT_EQ(asked.size(), 4u);

  // Without the second callback, selecting an item goes straight to the folder fallback.
  DesktopLauncher without_bus([&](const Argv& argv) -> Status {
    spawned.push_back(argv);
    return {};
  });
  ASSERT_TRUE(without_bus.show_item("/ws/a.md"));
  EXPECT_EQ(spawned.back(), (Argv{"xdg-open", "/ws"}));
}

TEST(DetachedSpawn, StartsWithoutLeavingAChild) {
  test::TempDir dir;
  const auto marker = dir.path() / "started";
  ASSERT_TRUE(vardik_platform::spawn_detached({"touch", marker.string()}));
  // The intermediate child is reaped before the call answers; the program itself is init's.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  // ECHILD means this process has no children at all, not merely none that has finished.
  EXPECT_EQ(errno, ECHILD);
  // The program runs on its own after the call returns, so its marker file is awaited for up to
  // five seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(std::filesystem::exists(marker));

  // A failure to execute must travel back to the caller although the program is started detached.
  // The same message covers a name not found in PATH and an absent absolute path; a directory
  // gives a permission error instead.
  EXPECT_EQ(vardik_platform::spawn_detached({"vardik-no-such-program"}).error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(vardik_platform::spawn_detached({(dir.path() / "absent").string()}).error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(vardik_platform::spawn_detached({dir.path().string()}).error(), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace vardik_lib::commands::file
