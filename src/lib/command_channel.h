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

// As answer_message, for a channel that owns the call's text: a call that may hold a
// password (carries_password) leaves `message` wiped. The copies made on the way, the
// parsed arguments and the decoded ones, are wiped by either form.
std::string answer_and_wipe(const CommandRegistry& registry, CallContext& context, std::string& message);
// Both at once: the envelope into a reused buffer, the call's text wiped where it may hold a password.
void answer_and_wipe_into(const CommandRegistry& registry, CallContext& context, std::string& message,
                          std::string& out);

// Wipes the "password" member of a call's arguments, where there is one.
void wipe_password(Json& args);

}  // namespace vardik_lib
