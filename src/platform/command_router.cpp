/*
 * Splits the page's messages by the prefix of their command name. Names without the prefix go to
 * the dispatcher, which answers before route_message returns. Prefixed names are parsed, checked
 * against the capability and looked up in HostCommands, whose body gets a callback and may answer
 * after the return. Each refusal on the way replies with an error envelope and stops there.
 */
#include "platform/command_router.h"

#include "lib/command_channel.h"

namespace vardik_platform {

std::optional<HostCommandName> parse_host_command(std::string_view name) {
  if (!name.starts_with(kHostCommandPrefix)) return std::nullopt;
  name.remove_prefix(kHostCommandPrefix.size());
  const size_t bar = name.find('|');
  // Both halves must be non-empty: "ext:|open", "ext:dialog|" and "ext:dialog" are all refused.
  // Only the first bar splits, so a later one stays in the command.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size()) return std::nullopt;
  return HostCommandName{std::string(name.substr(0, bar)), std::string(name.substr(bar + 1))};
}

void HostCommands::add(const std::string& extension, const std::string& command, HostCommand body) {
  // Adding the same pair again replaces the earlier body.
  bodies_[{extension, command}] = std::move(body);
}

const HostCommand* HostCommands::find(const HostCommandName& name) const {
  const auto it = bodies_.find({name.extension, name.command});
  return it == bodies_.end() ? nullptr : &it->second;
}

void route_message(const CommandRouter& router, std::string& message,
                   const std::function<void(const std::string& envelope)>& reply) {
  vardik_lib::Json parsed = vardik_lib::Json::parse(message, nullptr, /*allow_exceptions=*/false);
  // Malformed JSON parses to a discarded value, which is no object; the name then stays empty and
  // the dispatcher gets the raw message to answer.
  const bool named = parsed.is_object() && parsed.contains("cmd") && parsed["cmd"].is_string();
  const std::string name = named ? parsed["cmd"].get<std::string>() : std::string();
  if (!name.starts_with(kHostCommandPrefix)) {
    // The parsed copy holds the password too, apart from the one in the message, and it is later
    // handed to the observer.
    if (vardik_lib::carries_password(name)) vardik_lib::wipe_password(parsed["args"]);
    const std::string envelope = vardik_lib::answer_and_wipe(router.registry, router.context, message);
    reply(envelope);
    if (router.answered && named) {
      const auto args = parsed.find("args");
      // Success is read from the start of the envelope text, so this prefix must match what the
      // dispatcher writes.
      router.answered(name, args != parsed.end() ? *args : vardik_lib::Json::object(),
                      envelope.starts_with(R"({"ok":true)"));
    }
    return;
  }
  const auto host_name = parse_host_command(name);
  if (!host_name) {
    reply(vardik_lib::envelope_error(vardik_lib::command_not_found(name)));
    return;
  }
  // Only pages of the program reach this point: the channel refuses every other origin.
  const auto allowed =
      vardik_lib::manifest::check_extension_command(router.capability, host_name->extension, host_name->command,
                                                    router.window_label, vardik_lib::manifest::PageContext::Local);
  // Access is checked before the lookup, so a refused command gets the access error whether or not
  // a body exists.
  if (!allowed) {
    reply(vardik_lib::envelope_error(allowed.error()));
    return;
  }
  const HostCommand* body = router.host_commands.find(*host_name);
  if (body == nullptr) {
    reply(vardik_lib::envelope_error(vardik_lib::command_not_found(name)));
    return;
  }
  // These arguments live only until this function returns; a body that answers later must copy
  // what it needs. The callback holds its own copy of the reply.
  const vardik_lib::Json args = parsed.contains("args") ? parsed["args"] : vardik_lib::Json::object();
  (*body)(args, [reply](const vardik_lib::Answer& answer) {
    reply(answer ? vardik_lib::envelope_ok(*answer) : vardik_lib::envelope_error(answer.error()));
  });
}

}  // namespace vardik_platform
