#include "lib/command_channel.h"

#include "crypto/secret.h"
#include "lib/json_text.h"

namespace vardik_lib {
namespace {

std::string dump(const OrderedJson& value) { return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace); }

}  // namespace

std::string envelope_ok(const OrderedJson& value) {
  // Written around the value's own text: copying a large answer into an envelope tree
  // would cost as much as building it.
  std::string text = R"({"ok":true,"value":)";
  append_json_text(text, value);
  text += '}';
  return text;
}

std::string envelope_error(const std::string& error) {
  OrderedJson envelope;
  envelope["ok"] = false;
  envelope["error"] = error;
  return dump(envelope);
}

void wipe_password(Json& args) {
  if (!args.is_object()) return;
  const auto it = args.find("password");
  if (it != args.end() && it->is_string()) crypto::wipe(it->get_ref<std::string&>());
}

namespace {

// Answers the call and tells which command it named (empty when none).
std::string answer(const CommandRegistry& registry, CallContext& context, std::string_view message, std::string& name) {
  Json parsed = Json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return envelope_error("Invalid command message: not JSON");
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    return envelope_error("Invalid command message: no command name");
  }
  name = parsed["cmd"].get<std::string>();
  Payload payload;
  if (const auto it = parsed.find("args"); it != parsed.end()) payload.value = std::move(*it);
  struct WipeArgs {
    Json& args;
    bool secret;
    ~WipeArgs() {
      if (secret) wipe_password(args);
    }
  } wipe_args{payload.value, carries_password(name)};
  std::optional<Answer> answer;
  try {
    answer = dispatch_command(registry, context, name, payload);
  } catch (const std::exception& error) {
    // A body must never take the process down; its failure is an answer like any other.
    return envelope_error(error.what());
  }
  if (!answer) return envelope_error(command_not_found(name));
  return *answer ? envelope_ok(**answer) : envelope_error(answer->error());
}

}  // namespace

std::string answer_message(const CommandRegistry& registry, CallContext& context, std::string_view message) {
  std::string name;
  return answer(registry, context, message, name);
}

std::string answer_and_wipe(const CommandRegistry& registry, CallContext& context, std::string& message) {
  std::string name;
  std::string envelope = answer(registry, context, message, name);
  if (carries_password(name)) crypto::wipe(message);
  return envelope;
}

}  // namespace vardik_lib
