#pragma once
// One call as text in, one envelope as text out: {"ok":true,"value":...} or
// {"ok":false,"error":"..."}. The web view's channel and vardik-invoke both use it.
#include <string>
#include <string_view>

#include "lib/dispatcher.h"

namespace vardik_lib {

std::string envelope_ok(const OrderedJson& value);
std::string envelope_error(const std::string& error);

// `message` is {"cmd": NAME, "args": {...}}.
std::string answer_message(const CommandRegistry& registry, CallContext& context, std::string_view message);
// The same envelope written into `out`, replacing what it held but keeping its storage: a
// caller answering call after call with one buffer does not map a large answer's pages anew.
void answer_message_into(const CommandRegistry& registry, CallContext& context, std::string_view message,
                         std::string& out);

}  // namespace vardik_lib
