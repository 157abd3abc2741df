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

// As answer_message, for a channel that owns the call's text: a call that may hold a
// password (carries_password) leaves `message` wiped. The copies made on the way, the
// parsed arguments and the decoded ones, are wiped by either form.
std::string answer_and_wipe(const CommandRegistry& registry, CallContext& context, std::string& message);

// Wipes the "password" member of a call's arguments, where there is one.
void wipe_password(Json& args);

}  // namespace vardik_lib
