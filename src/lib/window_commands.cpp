/*
 * Registers the window commands under their names. Those that act on a window share one wrapper,
 * which finds the main window, runs the action and turns its status into null or an error text.
 */
#include "lib/window_commands.h"

#include "lib/null_answer.h"

namespace vardik_lib {
namespace {

using vardik_platform::WindowPort;

// No window service and no window labelled "main" give the same error.
Result<WindowPort*> main_window(CallContext& context) {
  WindowPort* window = context.services.windows ? context.services.windows->find_window_by_webview_label("main") : nullptr;
  if (window == nullptr) return fail("Window not found");
  return window;
}

// The window is looked up at each call, not at registration, so commands can be registered before
// it exists.
template <class Action>
Body window_body(Action action) {
  return [action](const CommandArgs& args) -> Answer {
    auto window = main_window(args.app());
    if (!window) return fail(window.error());
    return null_or_error(action(**window));
  };
}

}  // namespace

void register_window_commands(CommandRegistry& registry) {
  registry.add("minimize_window", window_body([](WindowPort& w) { return w.minimize(); }));
  registry.add("maximize_window", window_body([](WindowPort& w) {
                 // A failed question counts as "not maximised": the window is then maximised.
                 const auto maximized = w.is_maximized();
                 return (maximized && *maximized) ? w.unmaximize() : w.maximize();
               }));
  registry.add("close_window", window_body([](WindowPort& w) { return w.post_close(); }));
  // Answers null without looking for a window, so it succeeds even when there is none.
  registry.add("get_window_drag_region", [](const CommandArgs&) -> Answer { return OrderedJson(nullptr); });
}

}  // namespace vardik_lib
