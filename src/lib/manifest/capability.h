#pragma once
// The permission set of the window labelled "main", in its resolved form: which host
// extension commands the page may call, and the scopes of the file-system and URL
// extensions. The program's own commands are outside it.
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace vardik_lib::manifest {

struct Grant {
  std::vector<std::string> windows;  // glob patterns of window labels
  std::string context;               // "local": a page served by the program itself
};

struct CommandPermission {
  std::string extension;
  std::string command;
  std::vector<Grant> grants;
};

struct ExtensionScope {
  std::string extension;
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

struct Capability {
  std::vector<CommandPermission> allowed;
  std::vector<CommandPermission> denied;
  std::vector<ExtensionScope> command_scopes;
  std::vector<ExtensionScope> extension_scopes;
};

Capability resolved_capability();

// Where the calling page came from.
enum class PageContext { Local, Remote };

// The host's access check: allowed when an entry grants the command to the window and
// context, and no denial matches.
Status check_extension_command(const Capability& capability, std::string_view extension, std::string_view command,
                               std::string_view window_label, PageContext context);

// The URL-opening extension's scope ("mailto:*", "tel:*", "http://*", "https://*").
bool url_in_opener_scope(const Capability& capability, std::string_view url);

// Glob with "*" (any run of characters); enough for window labels and URL patterns.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace vardik_lib::manifest
