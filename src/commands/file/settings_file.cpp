/*
 * Converts workspace settings between JSON values and the bytes of settings.json, and supplies the
 * defaults. It touches no file itself; callers read and write the bytes. nlohmann's exceptions are
 * caught here and come back as failed results.
 */
#include "commands/file/settings_file.h"

#include "commands/file/whole_file.h"
#include "lib/path_text.h"

namespace vardik_lib::commands::file {
namespace {

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the user
// needs only the part that names line and column.
std::string without_exception_tag(const char* what) {
  // "[json.exception.type_error.316] invalid" becomes "invalid"; a message without the tag is kept
  // whole.
  std::string_view text(what);
  if (text.starts_with("[json.exception.")) {
    const size_t close = text.find("] ");
    if (close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  return std::string(text);
}

}  // namespace

nlohmann::json default_workspace_settings() {
  return nlohmann::json{{"theme", "sakura-spring"}, {"language", "zh"},        {"autoSaveInterval", 30},
                        {"backupCount", 10},        {"lastOpenedPath", nullptr}, {"imageSavePath", nullptr}};
}

// The strict handler makes dump throw on a string that is not UTF-8, rather than write altered
// text.
Result<std::string> settings_text(const nlohmann::json& settings) {
  try {
    return settings.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& e) {
    return fail(without_exception_tag(e.what()));
  }
}

Result<nlohmann::json> parse_settings_text(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return fail(std::string(kNotUtf8));
  // A BOM is valid UTF-8, so it passes the check above, and more than one may lead.
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (bytes.starts_with(kBom)) bytes.remove_prefix(kBom.size());
  try {
    return nlohmann::json::parse(bytes);
  } catch (const nlohmann::json::exception& e) {
    return fail(without_exception_tag(e.what()));
  }
}

}  // namespace vardik_lib::commands::file
