#pragma once
// Where one message of the page's command channel goes: the program's own commands to the
// dispatcher, the host's extension commands ("ext:<extension>|<command>") through the
// capability's access check to the host's own bodies, which may answer later.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "lib/dispatcher.h"
#include "lib/manifest/capability.h"

namespace vardik_platform {

inline constexpr std::string_view kHostCommandPrefix = "ext:";

struct HostCommandName {
  std::string extension;
  std::string command;
};

// "ext:dialog|open" -> {"dialog", "open"}; nothing for any other name.
std::optional<HostCommandName> parse_host_command(std::string_view name);

// Answers exactly once, now or later.
using Reply = std::function<void(const vardik_lib::Answer&)>;
using HostCommand = std::function<void(const nlohmann::json& args, Reply reply)>;

class HostCommands {
 public:
  void add(const std::string& extension, const std::string& command, HostCommand body);
  const HostCommand* find(const HostCommandName& name) const;

 private:
  std::map<std::pair<std::string, std::string>, HostCommand> bodies_;
};

// Told of each of the program's own commands once it has answered: its name, its
// arguments and whether it succeeded. The window starts watching a workspace this way.
using CommandAnswered = std::function<void(const std::string& name, const nlohmann::json& args, bool ok)>;

struct CommandRouter {
  const vardik_lib::CommandRegistry& registry;
  vardik_lib::CallContext& context;
  const HostCommands& host_commands;
  const vardik_lib::manifest::Capability& capability;
  std::string window_label = "main";
  CommandAnswered answered = {};
};

// `message` is {"cmd": NAME, "args": {...}}; `reply` gets the envelope text. A call that
// may hold a password leaves `message` wiped (vardik_lib::answer_and_wipe).
void route_message(const CommandRouter& router, std::string& message,
                   const std::function<void(const std::string& envelope)>& reply);

}  // namespace vardik_platform
