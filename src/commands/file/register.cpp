/*
 * Binds command names to the functions that do the work. A call's handler pulls its arguments out
 * of CommandArgs by their JSON names, runs one function and turns the outcome into an Answer:
 * value_or_error where there is a value to show, null_or_error where only success or failure
 * matters. The file tree takes another way and appends finished JSON text to the caller's string.
 * The handlers capture nothing, so no state passes from one call to the next through them.
 */
#include "commands/file/register.h"

#include "commands/file/desktop_commands.h"
#include "commands/file/note_files.h"
#include "commands/file/note_tree.h"
#include "commands/file/workspace.h"
#include "lib/null_answer.h"

namespace vardik_lib::commands::file {
namespace {

// The converter runs only on success, so it never has to deal with a missing value; a failure
// passes on the error text unchanged.
template <class T, class ToJson>
Answer value_or_error(const Result<T>& result, ToJson to_json) {
  if (!result) return fail(result.error());
  return to_json(*result);
}

// Parentheses matter in both converters: with braces nlohmann may take the value as the single
// element of an array.
OrderedJson as_ordered(const Json& value) { return OrderedJson(value); }
OrderedJson as_text(const std::string& value) { return OrderedJson(value); }

}  // namespace

void register_commands(CommandRegistry& registry) {
  registry.add("read_workspace_settings", [](const CommandArgs& a) -> Answer {
    return value_or_error(read_workspace_settings(a.text("workspacePath")), as_ordered);
  });
  registry.add("save_workspace_settings", [](const CommandArgs& a) -> Answer {
    return null_or_error(save_workspace_settings(a.text("workspacePath"), a.json("settings")));
  });
  registry.add("init_workspace",
               [](const CommandArgs& a) -> Answer { return null_or_error(init_workspace(a.text("workspacePath"))); });
  // The text skips the detour through a JSON value. A walk that fails midway has already appended
  // the start of an array, so the returned status decides whether the text counts.
  registry.add_text("get_file_tree", [](const CommandArgs& a, std::string& out) {
    return append_file_tree_json(a.text("workspacePath"), out);
  });
  registry.add("read_note", [](const CommandArgs& a) -> Answer {
    return value_or_error(read_note(a.text("workspacePath"), a.text("filePath")), note_content_json);
  });
  // expectedHash is the one argument read as optional; its absence reaches save_note as such
  // instead of becoming an empty string.
  registry.add("save_note", [](const CommandArgs& a) -> Answer {
    return null_or_error(
        save_note(a.text("workspacePath"), a.text("filePath"), a.text("content"), a.optional_text("expectedHash")));
  });
  registry.add("create_note", [](const CommandArgs& a) -> Answer {
    return null_or_error(create_note(a.text("workspacePath"), a.text("filePath"), a.text("initialContent")));
  });
  registry.add("delete_note", [](const CommandArgs& a) -> Answer {
    return null_or_error(delete_note(a.text("workspacePath"), a.text("filePath")));
  });
  // There is no error branch here: whatever the batch has to report travels inside the answer's
  // JSON.
  registry.add("delete_notes_batch", [](const CommandArgs& a) -> Answer {
    return batch_delete_json(delete_notes_batch(a.text("workspacePath"), a.text_list("filePaths")));
  });
  registry.add("rename_note", [](const CommandArgs& a) -> Answer {
    return null_or_error(rename_note(a.text("workspacePath"), a.text("oldPath"), a.text("newPath")));
  });
  registry.add("create_folder", [](const CommandArgs& a) -> Answer {
    return null_or_error(create_folder(a.text("workspacePath"), a.text("folderPath")));
  });
  registry.add("export_markdown", [](const CommandArgs& a) -> Answer {
    return null_or_error(export_markdown(a.text("workspacePath"), a.text("filePath"), a.text("exportPath")));
  });
  registry.add("get_default_image_dir",
               [](const CommandArgs&) -> Answer { return value_or_error(get_default_image_dir(), as_text); });
  registry.add("ensure_image_dir",
               [](const CommandArgs& a) -> Answer { return null_or_error(ensure_image_dir(a.text("imagePath"))); });
  // This path and the next one's are handed over as given, with no workspace to resolve them
  // against.
  registry.add("open_path", [](const CommandArgs& a) -> Answer {
    return null_or_error(open_path(a.app().services, a.text("path")));
  });
  registry.add("open_path_with_selection", [](const CommandArgs& a) -> Answer {
    return null_or_error(open_path_with_selection(a.app().services, a.text("path")));
  });
  registry.add("read_clipboard_text", [](const CommandArgs& a) -> Answer {
    return value_or_error(read_clipboard_text(a.app().services), as_text);
  });
  registry.add("write_clipboard_text", [](const CommandArgs& a) -> Answer {
    return null_or_error(write_clipboard_text(a.app().services, a.text("text")));
  });
}

}  // namespace vardik_lib::commands::file
