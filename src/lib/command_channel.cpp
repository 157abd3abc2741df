#include "lib/command_channel.h"

#include "lib/json_text.h"

namespace vardik_lib {
namespace {

constexpr std::string_view kOkHead = R"({"ok":true,"value":)";

std::string dump(const OrderedJson& value) { return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace); }

}  // namespace

std::string envelope_ok(const OrderedJson& value) {
  // Written around the value's own text: copying a large answer into an envelope tree
  // would cost as much as building it.
  std::string text(kOkHead);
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

void answer_message_into(const CommandRegistry& registry, CallContext& context, std::string_view message,
                         std::string& out) {
  const auto error = [&out](const std::string& text) { out.assign(envelope_error(text)); };
  const Json parsed = Json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return error("Invalid command message: not JSON");
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    return error("Invalid command message: no command name");
  }
  const std::string name = parsed["cmd"].get<std::string>();
  Payload payload;
  if (const auto it = parsed.find("args"); it != parsed.end()) payload.value = *it;
  std::optional<Answer> answer;
  try {
    if (registry.find_text(name) != nullptr) {
      // The value is written in place, behind the envelope's head.
      out.assign(kOkHead);
      const auto written = dispatch_command_text(registry, context, name, payload, out);
      if (!written) return error(command_not_found(name));
      if (!*written) return error(written->error());
      out += '}';
      return;
    }
    answer = dispatch_command(registry, context, name, payload);
  } catch (const std::exception& failure) {
    // A body must never take the process down; its failure is an answer like any other.
    return error(failure.what());
  }
  if (!answer) return error(command_not_found(name));
  if (!*answer) return error(answer->error());
  out.assign(kOkHead);
  append_json_text(out, **answer);
  out += '}';
}

std::string answer_message(const CommandRegistry& registry, CallContext& context, std::string_view message) {
  std::string out;
  answer_message_into(registry, context, message, out);
  return out;
}

}  // namespace vardik_lib
