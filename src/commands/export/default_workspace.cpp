/*
 * Joins the home directory and a fixed folder name into text, and fails when no home is found.
 */
#include "commands/export/default_workspace.h"

#include "lib/home_dir.h"
#include "lib/path_text.h"

namespace vardik_lib::commands::export_ {

Result<std::string> get_default_workspace() {
  const auto home = home_dir();
  if (!home) return fail("Could not find home directory");
  return path_text(*home / "vardik-workspace");
}

}  // namespace vardik_lib::commands::export_
