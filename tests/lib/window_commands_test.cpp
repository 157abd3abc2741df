/*
 * Sends window commands as JSON messages through the real registry and channel to a fake window,
 * then checks both the answers and the calls the window received. The fixture registers the
 * commands once and builds a new call context for each message, while the fakes keep their state
 * between calls.
 */
#include <gtest/gtest.h>

#include "lib/command_channel.h"
#include "lib/window_commands.h"

namespace vardik_lib {
namespace {

class FakeWindow : public vardik_platform::WindowPort {
 public:
  Status minimize() override { return log("minimize"); }
  Result<bool> is_maximized() override {
    // Fails before reading the flag, so the command gets no hint of the real state.
    if (question_fails) return fail("no answer");
    return maximized;
  }
  Status maximize() override {
    maximized = true;
    return log("maximize");
  }
  Status unmaximize() override {
    maximized = false;
    return log("unmaximize");
  }
  Status post_close() override {
    // A failed close isn't logged, so calls lists only requests that succeeded.
    if (loop_gone) return fail("event loop closed");
    return log("close");
  }
  Status log(const std::string& what) {
    calls += what + ";";
    return {};
  }
  bool maximized = false;
  bool question_fails = false;
  bool loop_gone = false;
  std::string calls;
};

class FakeRegistry : public vardik_platform::WindowRegistry {
 public:
  vardik_platform::WindowPort* find_window_by_webview_label(const char* label) override {
    ++lookups;
    // Only the label "main" finds the window; any other label, or no window set, gives null.
    return (window != nullptr && std::string(label) == "main") ? window : nullptr;
  }
  vardik_platform::WindowPort* window = nullptr;
  int lookups = 0;
};

struct Fixture {
  Fixture() { register_window_commands(registry); }
  std::string call(const char* name) {
    services.windows = &windows;
    CallContext context{state, services};
    return answer_message(registry, context, std::string(R"({"cmd":")") + name + R"(","args":{}})");
  }
  AppState state;
  vardik_platform::Services services;
  FakeRegistry windows;
  CommandRegistry registry;
};

TEST(WindowCommands, ActOnTheMainWindow) {
  Fixture f;
  FakeWindow window;
  f.windows.window = &window;
  // The same command toggles: the first call finds the window not maximised and maximises it, the
  // second finds it maximised and restores it.
  EXPECT_EQ(f.call("maximize_window"), R"({"ok":true,"value":null})");
  EXPECT_EQ(f.call("maximize_window"), R"({"ok":true,"value":null})");
  EXPECT_EQ(f.call("minimize_window"), R"({"ok":true,"value":null})");
  EXPECT_EQ(f.call("close_window"), R"({"ok":true,"value":null})");
  EXPECT_EQ(window.calls, "maximize;unmaximize;minimize;close;");
  // A failed "is it maximised?" maximises.
  window.question_fails = true;
  // Set to true so that reading the flag despite the failure would show up as "unmaximize".
  window.maximized = true;
  f.call("maximize_window");
  EXPECT_EQ(window.calls, "maximize;unmaximize;minimize;close;maximize;");
  window.loop_gone = true;
  EXPECT_EQ(f.call("close_window"), R"({"ok":false,"error":"event loop closed"})");
}

TEST(WindowCommands, WithoutAMainWindow) {
  Fixture f;
  for (const char* name : {"minimize_window", "maximize_window", "close_window"}) {
    EXPECT_EQ(f.call(name), R"({"ok":false,"error":"Window not found"})") << name;
  }
  // The count is taken after the three failing commands, so the drag region command must add no
  // lookup of its own, which is why it succeeds without a window.
  const int lookups = f.windows.lookups;
  EXPECT_EQ(f.call("get_window_drag_region"), R"({"ok":true,"value":null})");
  EXPECT_EQ(f.windows.lookups, lookups);
}

}  // namespace
}  // namespace vardik_lib
