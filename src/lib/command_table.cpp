/*
 * Holds the table that decides which commands can be called and how their arguments are decoded,
 * with a lookup by name and a view of the rows. The dispatcher walks a row's parameters from first
 * to last, so their order decides which bad argument is reported first. CommandRegistry::add
 * refuses a name that has no row, and dispatch relies on that when it uses a row without a null
 * check. A row alone makes nothing callable: until a body is added, dispatch treats the name as
 * unknown.
 */
#include "lib/command_table.h"

#include <algorithm>

namespace vardik_lib {
namespace {

using enum ArgType;

// Key spellings matter beyond finding the value in the payload: dispatcher.cpp wipes the text
// under "password" and refuses NUL bytes under the keys listed in is_path_key. A new parameter
// that names a file needs its key in that list too. Names must fit the 7 to 24 bytes that
// plausible_name lets through: init_db has 7, permanently_decrypt_note has 24. The vector is
// filled during static initialization, so static initializers in other source files must not
// depend on it.
const std::vector<CommandSpec> kCommands = {
    {"read_workspace_settings", {{"workspacePath", Text}}},
    {"save_workspace_settings", {{"workspacePath", Text}, {"settings", Json}}},
    {"init_workspace", {{"workspacePath", Text}}},
    {"get_file_tree", {{"workspacePath", Text}}},
    {"read_note", {{"workspacePath", Text}, {"filePath", Text}}},
    {"save_note", {{"workspacePath", Text}, {"filePath", Text}, {"content", OwnedText}, {"expectedHash", OptionalText}}},
    {"create_note", {{"workspacePath", Text}, {"filePath", Text}, {"initialContent", OwnedText}}},
    {"delete_note", {{"workspacePath", Text}, {"filePath", Text}}},
    {"delete_notes_batch", {{"workspacePath", Text}, {"filePaths", TextList}}},
    {"rename_note", {{"workspacePath", Text}, {"oldPath", Text}, {"newPath", Text}}},
    {"create_folder", {{"workspacePath", Text}, {"folderPath", Text}}},
    {"export_markdown", {{"workspacePath", Text}, {"filePath", Text}, {"exportPath", Text}}},
    {"create_backup", {{"workspacePath", Text}, {"backupPath", Text}}},
    {"restore_backup", {{"workspacePath", Text}, {"backupPath", Text}}},
    {"get_backup_list", {{"workspacePath", Text}}},
    {"get_backup_dir", {{"workspacePath", Text}}},
    {"delete_backup_file", {{"filePath", Text}}},
    {"clean_old_backups", {{"workspacePath", Text}, {"keepCount", Usize}}},
    {"export_html", {{"content", OwnedText}, {"workspacePath", OwnedText}, {"exportPath", OwnedText}}},
    {"export_pdf_to_file", {{"workspacePath", OwnedText}, {"content", OwnedText}, {"exportPath", OwnedText}}},
    {"export_pdf_file", {{"workspacePath", OwnedText}, {"content", OwnedText}, {"exportPath", OwnedText}}},
    {"get_default_workspace", {}},
    {"get_default_image_dir", {}},
    {"ensure_image_dir", {{"imagePath", Text}}},
    {"save_clipboard_image", {{"workspacePath", Text}, {"imageDir", Text}}},
    {"import_image", {{"workspacePath", Text}, {"imageDir", Text}, {"sourcePath", Text}}},
    {"copy_image_to_clipboard", {{"imagePath", Text}}},
    {"write_image_to_temp", {{"imagePath", Text}, {"imageData", Bytes}}},
    {"delete_temp_file", {{"imagePath", Text}}},
    {"open_path", {{"path", Text}}},
    {"open_path_with_selection", {{"path", Text}}},
    {"save_image_to_file", {{"sourceType", Text}, {"sourceData", Text}, {"destPath", Text}}},
    {"read_clipboard_text", {}},
    {"write_clipboard_text", {{"text", OwnedText}}},
    {"lock_note", {{"workspacePath", Text}, {"filePath", Text}, {"password", Text}}},
    {"unlock_note", {{"workspacePath", Text}, {"filePath", Text}, {"password", Text}}},
    {"read_encrypted_note", {{"workspacePath", Text}, {"filePath", Text}}},
    {"permanently_decrypt_note", {{"workspacePath", Text}, {"filePath", Text}, {"password", Text}}},
    {"init_db", {{"app", Handle}, {"workspacePath", OwnedText}}},
    {"get_all_notes", {{"app", Handle}}},
    {"search_notes", {{"app", Handle}, {"query", OwnedText}}},
    {"get_recent_notes", {{"app", Handle}, {"limit", I32}}},
    {"get_favorite_notes", {{"app", Handle}}},
    {"get_all_tags", {{"app", Handle}}},
    {"toggle_favorite", {{"app", Handle}, {"id", OwnedText}}},
    {"update_note_in_db", {{"app", Handle}, {"meta", NoteMetadata}}},
    {"add_note_to_db", {{"app", Handle}, {"meta", NoteMetadata}}},
    {"minimize_window", {{"app", Handle}}},
    {"maximize_window", {{"app", Handle}}},
    {"close_window", {{"app", Handle}}},
    {"get_window_drag_region", {{"app", Handle}}},
    {"get_orphaned_assets", {{"workspacePath", OwnedText}}},
    {"delete_asset_by_id", {{"app", Handle}, {"assetId", OwnedText}, {"workspacePath", OwnedText}}},
    {"delete_orphaned_assets", {{"app", Handle}, {"workspacePath", OwnedText}, {"assetPaths", TextList}}},
    {"rebuild_image_index", {{"app", Handle}, {"workspacePath", OwnedText}}},
};

}  // namespace

// The span points into kCommands, which is const and never grows, so it is not invalidated while
// the program runs.
std::span<const CommandSpec> command_specs() { return kCommands; }

// Names are compared whole and with letter case, so "Read_note" finds nothing. If two rows had the
// same name, the first would win.
const CommandSpec* find_command_spec(std::string_view name) {
  const auto it = std::find_if(kCommands.begin(), kCommands.end(), [&](const CommandSpec& c) { return c.name == name; });
  // The pointer leads to the row itself, not to a copy. CommandArgs keeps a reference to it for
  // the length of a call.
  return it == kCommands.end() ? nullptr : &*it;
}

}  // namespace vardik_lib
