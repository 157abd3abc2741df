#pragma once
// The window events that tell the page what the notes watcher saw, as script text for the
// web view. Paths and error texts go in as JSON string literals, never as raw text.
#include <string>
#include <vector>

#include "platform/change_batch.h"

namespace vardik_platform {

// window.dispatchEvent(new CustomEvent('vardik:notes-changed', { detail: { paths, writing } })),
// with `paths: null` where anything may have changed; `writing` lists the notes another
// program has modified and not closed yet, [] when none.
std::string notes_changed_script(const ChangedPaths& paths, const std::vector<std::string>& writing);
// window.dispatchEvent(new CustomEvent('vardik:notes-watch-failed', { detail: { error } }))
std::string notes_watch_failed_script(const std::string& error);

}  // namespace vardik_platform
