/*
 * Deletes backup archives and makes paths printable for error messages. Pruning relies on the
 * order in which get_backup_list answers: the archives to keep come first and whatever lies past
 * them is unlinked.
 */
#include "lib/backup/backup_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "commands/backup/backup_list.h"
#include "lib/os_error.h"
#include "lib/path_text.h"

namespace vardik_lib::backup_commands {
namespace fs = std::filesystem;

std::string get_backup_dir(const std::string& workspace_path) { return path_text(fs::path(workspace_path) / "backups"); }

// Works byte by byte, so UTF-8 sequences other than the C1 controls pass through unchanged.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\0': out += "\\0"; continue;
      default: break;
    }
    char escaped[16];
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
      out += escaped;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // The C1 control characters U+0080..U+009F.
      std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned char>(text[i + 1]));
      out += escaped;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

Status delete_backup_file(const std::string& file_path) {
  if (!path_present(file_path)) return fail("File not found: " + debug_quoted(file_path));
  if (::unlink(file_path.c_str()) != 0) return fail(os_error_text(errno));
  return {};
}

Status clean_old_backups(const std::string& workspace_path, uint64_t keep_count) {
  // A workspace that has no backups yet has nothing to prune, which counts as success.
  if (!path_present(fs::path(workspace_path) / "backups")) return {};
  auto list = commands::backup::get_backup_list(workspace_path);
  if (!list) return fail(list.error());
  // The start is capped at the list's size. With 5 archives, a keep_count of 3 unlinks indexes 3
  // and 4, 10 unlinks nothing and 0 unlinks all five.
  for (size_t i = keep_count < list->size() ? static_cast<size_t>(keep_count) : list->size(); i < list->size(); ++i) {
    ::unlink((*list)[i].path.c_str());
  }
  return {};
}

}  // namespace vardik_lib::backup_commands
