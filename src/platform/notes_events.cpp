/*
 * Builds the script text that raises the notes events on the page's window. Both public functions
 * fill a JSON detail and pass it to one helper, which wraps it in the dispatch call.
 */
#include "platform/notes_events.h"

#include <nlohmann/json.hpp>

#include "lib/json_text.h"

namespace vardik_platform {
namespace {

// The event name goes between single quotes unescaped, so it must be a plain literal without
// quotes, as both callers pass.
std::string dispatch_script(const char* event, const nlohmann::ordered_json& detail) {
  std::string script = "window.dispatchEvent(new CustomEvent('";
  script += event;
  script += "', { detail: ";
  // JSON text is a JavaScript literal; invalid UTF-8 comes out as U+FFFD.
  vardik_lib::append_json_text(script, detail);
  script += " }));";
  return script;
}

}  // namespace

std::string notes_changed_script(const ChangedPaths& paths, const std::vector<std::string>& writing) {
  nlohmann::ordered_json detail;
  // Unset paths become null, which stays distinct from an empty list, written as [].
  detail["paths"] = paths ? nlohmann::ordered_json(*paths) : nlohmann::ordered_json(nullptr);
  detail["writing"] = nlohmann::ordered_json(writing);
  return dispatch_script("vardik:notes-changed", detail);
}

std::string notes_watch_failed_script(const std::string& error) {
  nlohmann::ordered_json detail;
  detail["error"] = error;
  return dispatch_script("vardik:notes-watch-failed", detail);
}

}  // namespace vardik_platform
