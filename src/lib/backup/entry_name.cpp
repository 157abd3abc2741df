/*
 * Judges archive entry names by their text alone, without touching the disk. leaves_workspace must
 * come first, since entry_relative_path refuses nothing.
 */
#include "lib/backup/entry_name.h"

#include <string>

namespace vardik_lib::backup_commands {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool leaves_workspace(std::string_view name) {
  if (!name.empty() && is_separator(name.front())) return true;
  if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') return true;
  // Counts the folders below the start: "a/../b" goes 1, 0, 1 and stays inside, while "a/../../b"
  // reaches -1 and is refused, even though a later part might climb back in.
  long depth = 0;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      if (--depth < 0) return true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return false;
}

std::filesystem::path entry_relative_path(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  std::filesystem::path relative = std::filesystem::path(text).lexically_normal();
  if (!relative.empty() && !relative.has_filename()) relative = relative.parent_path();  // "a/b/" -> "a/b"
  // An empty name also stands for the workspace itself.
  if (relative.empty()) relative = ".";
  return relative;
}

}  // namespace vardik_lib::backup_commands
