/*
 * Checks a note path by its text alone and joins it below the workspace's notes folder. The file
 * system is not consulted, so links are left to the caller.
 */
#include "commands/file/note_path.h"

namespace vardik_lib::commands::file {

Result<std::filesystem::path> resolve_note_path(std::string_view workspace, std::string_view note_path) {
  const std::string refusal = "Invalid note path: " + std::string(note_path);
  if (note_path.empty() || note_path.front() == '/' || note_path.front() == '\\') return fail(refusal);
  if (note_path.find('\0') != std::string_view::npos) return fail(refusal);
  // A drive prefix ("C:") is refused too, so that a path from another system cannot escape.
  if (note_path.size() >= 2 && note_path[1] == ':') return fail(refusal);
  size_t start = 0;
  bool any_component = false;
  // Both slashes separate, so a\..\b is refused as well. With "a/" the last round sees an empty
  // component, which is skipped.
  while (start <= note_path.size()) {
    size_t end = note_path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = note_path.size();
    const std::string_view component = note_path.substr(start, end - start);
    if (component == "..") return fail(refusal);
    if (!component.empty() && component != ".") any_component = true;
    start = end + 1;
  }
  // Paths such as "." or "./" would name the notes folder itself, which a delete would then
  // remove.
  if (!any_component) return fail(refusal);
  return std::filesystem::path(std::string(workspace)) / "notes" / std::filesystem::path(std::string(note_path));
}

}  // namespace vardik_lib::commands::file
