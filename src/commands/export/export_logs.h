#pragma once
// The two diagnostic logs of the PDF export: each message is appended whole by opening the
// file in append mode, writing, and closing it again. Failures are ignored.
#include <string>
#include <string_view>

namespace vardik_lib::commands::export_ {

void append_to_log_file(const std::string& path, std::string_view message);

// "export_debug.log" in the workspace folder (a bare name for an empty folder text).
std::string export_log_path(std::string_view workspace);

// The font-search log "font_debug.log" in `folder`; an empty folder turns it off, and a
// missing one writes nothing.
void log_msg(std::string_view folder, std::string_view message);

// The build-time folder of the font-search log.
inline std::string default_font_log_dir() { return VARDIK_FONT_LOG_DIR; }

}  // namespace vardik_lib::commands::export_
