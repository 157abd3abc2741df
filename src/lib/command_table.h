#pragma once
// The 55 commands as data: names in registration order, argument keys in decoding order
// and their types. Bodies are attached separately (CommandRegistry), as each lands.
#include <span>
#include <string_view>
#include <vector>

namespace vardik_lib {

enum class ArgType {
  Text,          // string, borrowed by the body
  OwnedText,     // string, taken over by the body
  OptionalText,  // string, or null or left out
  I32,
  Usize,
  Bytes,         // array of integers 0..255
  TextList,      // array of strings
  NoteMetadata,  // object or 11-element array
  Json,          // any JSON value, null included
  Handle,        // the application handle: never read from the payload
};

struct ParamSpec {
  std::string_view key;
  ArgType type;
};

struct CommandSpec {
  std::string_view name;
  std::vector<ParamSpec> params;
};

// All 55 rows, in registration order.
std::span<const CommandSpec> command_specs();
const CommandSpec* find_command_spec(std::string_view name);

}  // namespace vardik_lib
