/*
 * Binds the image command names to the functions that do the work. Each handler fetches its
 * arguments by name, makes one call and turns the result into an Answer: text_or_error where the
 * function yields a string, null_or_error where it yields only success or failure. The two
 * clipboard commands are also given the app's services.
 */
#include "commands/file/images/register.h"

#include "commands/file/images/image_commands.h"
#include "lib/null_answer.h"

namespace vardik_lib::commands::file::images {
namespace {

// A failure keeps its error text unchanged; a success becomes a JSON string value.
Answer text_or_error(const Result<std::string>& text) {
  if (!text) return fail(text.error());
  return OrderedJson(*text);
}

}  // namespace

void register_commands(CommandRegistry& registry) {
  registry.add("save_clipboard_image", [](const CommandArgs& a) -> Answer {
    return text_or_error(save_clipboard_image(a.app().services, a.text("workspacePath"), a.text("imageDir")));
  });
  registry.add("import_image", [](const CommandArgs& a) -> Answer {
    return text_or_error(import_image(a.text("workspacePath"), a.text("imageDir"), a.text("sourcePath")));
  });
  registry.add("copy_image_to_clipboard", [](const CommandArgs& a) -> Answer {
    return null_or_error(copy_image_to_clipboard(a.app().services, a.text("imagePath")));
  });
  registry.add("write_image_to_temp", [](const CommandArgs& a) -> Answer {
    return null_or_error(write_image_to_temp(a.text("imagePath"), a.bytes("imageData")));
  });
  registry.add("delete_temp_file",
               [](const CommandArgs& a) -> Answer { return null_or_error(delete_temp_file(a.text("imagePath"))); });
  registry.add("save_image_to_file", [](const CommandArgs& a) -> Answer {
    return null_or_error(save_image_to_file(a.text("sourceType"), a.text("sourceData"), a.text("destPath")));
  });
}

}  // namespace vardik_lib::commands::file::images
