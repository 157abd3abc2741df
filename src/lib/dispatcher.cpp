/*
 * Turns a command name and a JSON payload into typed arguments, runs the body registered for that
 * name and hands back its result. Both dispatch functions take the same path: look the body up,
 * fetch the table row, fill a CommandArgs through decode_args, then call the body. Values are
 * stored at the index of their parameter in the row, which is how a later lookup by key finds
 * them. Decoding stops at the first bad argument, and the body does not run then. Bodies must be
 * registered before dispatch, and a NoteMetadata check must be set for such records to be examined
 * beyond their outer shape.
 */
#include "lib/dispatcher.h"

#include <charconv>
#include <limits>
#include <stdexcept>

#include "crypto/secret.h"

namespace vardik_lib {
namespace {

// Must match the key spelled in the command table: the destructor, set and the direct path in
// decode_args all recognise a password by it.
constexpr std::string_view kPasswordKey = "password";

// For a value of the wrong JSON kind: 5 given for a Text reads "invalid type: integer `5`,
// expected a borrowed string".
std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + found_form(found) + ", expected " + std::string(expected);
}

// For the right kind with an unacceptable value: 300 inside a Bytes array reads "invalid value:
// integer `300`, expected u8".
std::string invalid_value(const Json& found, std::string_view expected) {
  return "invalid value: " + found_form(found) + ", expected " + std::string(expected);
}

std::string_view expectation(ArgType type) {
  switch (type) {
    case ArgType::Text: return "a borrowed string";
    case ArgType::OwnedText:
    case ArgType::OptionalText: return "a string";
    case ArgType::I32: return "i32";
    case ArgType::Usize: return "usize";
    case ArgType::Bytes:
    case ArgType::TextList: return "a sequence";
    case ArgType::NoteMetadata: return "struct NoteMetadata";
    // Converting to these two types cannot fail, so there is no expectation to word.
    case ArgType::Json:
    case ArgType::Handle: return "";
  }
  return "";
}

// Converts one present member to its parameter's type; the error is the reason text.
Result<CommandArgs::Value> convert(const CommandRegistry& registry, ArgType type, const Json& value) {
  switch (type) {
    case ArgType::Text:
    case ArgType::OwnedText:
      if (!value.is_string()) return fail(invalid_type(value, expectation(type)));
      return CommandArgs::Value{value.get<std::string>()};
    case ArgType::OptionalText:
      // The empty alternative stands for "no text", and optional_text turns it into nullptr.
      if (value.is_null()) return CommandArgs::Value{};
      if (!value.is_string()) return fail(invalid_type(value, expectation(type)));
      return CommandArgs::Value{value.get<std::string>()};
    case ArgType::I32: {
      if (!value.is_number_integer()) return fail(invalid_type(value, "i32"));
      // The library keeps signed and unsigned integers apart, and is_number_integer accepts both.
      // The range test has to come before the cast: 18446744073709551615 cast to int64_t first
      // would become -1 and pass. The largest value accepted is 2147483647.
      if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return fail(invalid_value(value, "i32"));
        return CommandArgs::Value{static_cast<int64_t>(v)};
      }
      const auto v = value.get<int64_t>();
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        return fail(invalid_value(value, "i32"));
      }
      // Kept as int64_t because that is the alternative CommandArgs::i32 reads before it narrows.
      // The range tests above make that narrowing lossless.
      return CommandArgs::Value{v};
    }
    case ArgType::Usize:
      if (!value.is_number_integer()) return fail(invalid_type(value, "usize"));
      // A negative number is parsed as signed, so -1 is reported as an invalid value, while 3.0 is
      // a float and already failed as an invalid type.
      if (!value.is_number_unsigned()) return fail(invalid_value(value, "usize"));
      return CommandArgs::Value{value.get<uint64_t>()};
    case ArgType::Bytes: {
      if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
      std::vector<uint8_t> bytes;
      bytes.reserve(value.size());
      for (const Json& element : value) {
        if (!element.is_number_integer()) return fail(invalid_type(element, "u8"));
        // Accepts 0 to 255; -1 fails the first test and 256 the second. One bad element refuses
        // the whole array, and the error names that element, not the array.
        if (!element.is_number_unsigned() || element.get<uint64_t>() > 255) return fail(invalid_value(element, "u8"));
        bytes.push_back(static_cast<uint8_t>(element.get<uint64_t>()));
      }
      return CommandArgs::Value{std::move(bytes)};
    }
    case ArgType::TextList: {
      if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
      std::vector<std::string> texts;
      texts.reserve(value.size());
      for (const Json& element : value) {
        if (!element.is_string()) return fail(invalid_type(element, "a string"));
        texts.push_back(element.get<std::string>());
      }
      return CommandArgs::Value{std::move(texts)};
    }
    case ArgType::NoteMetadata:
      if (!value.is_object() && !value.is_array()) return fail(invalid_type(value, "struct NoteMetadata"));
      // The check is an std::function that may be empty, and calling an empty one would throw.
      // Without it, any object or array is passed on.
      if (const auto& check = registry.note_metadata_check()) {
        if (auto reason = check(value)) return fail(*reason);
      }
      return CommandArgs::Value{value};
    case ArgType::Json:
      // An explicit null is kept as a Json value here, unlike the empty alternative used for
      // OptionalText. A left-out key never gets this far.
      return CommandArgs::Value{value};
    case ArgType::Handle:
      return CommandArgs::Value{};
  }
  return CommandArgs::Value{};
}

// Keys whose text names a file. The system cuts a path at its first NUL, so a path holding
// one would name another file than the one checked: such a value is refused.
bool is_path_key(std::string_view key) {
  // Exact keys from the command table. A file-naming parameter whose key is missing here skips the
  // NUL test. "assetId" belongs because delete_asset_by_id resolves it as a path.
  static constexpr std::string_view kPathKeys[] = {
      "workspacePath", "filePath", "filePaths", "oldPath",  "newPath", "folderPath", "exportPath", "backupPath",
      "imagePath",     "imageDir", "sourcePath", "destPath", "path",    "assetPaths", "assetId"};
  for (std::string_view path_key : kPathKeys) {
    if (key == path_key) return true;
  }
  return false;
}

// Looks into single texts and text lists, the two forms a path argument takes; other alternatives
// answer false.
bool holds_nul(const CommandArgs::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return text->find('\0') != std::string::npos;
  if (const auto* texts = std::get_if<std::vector<std::string>>(&value)) {
    for (const auto& text : *texts) {
      if (text.find('\0') != std::string::npos) return true;
    }
  }
  return false;
}

// to_chars without a precision writes the shortest text that reads back as the same double,
// independent of the locale.
std::string float_text(double v) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  // The "n" in the set also catches inf and nan, and the "e" catches forms such as 1e+20, so none
  // of them gets a ".0" added.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // 3 is shown as 3.0
  return text;
}

}  // namespace

std::string found_form(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    // dump throws on invalid UTF-8 by default. The replace handler puts a substitute character
    // there, so building an error text does not itself fail.
    case Json::value_t::string: return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "unknown";
  }
}

CommandArgs::~CommandArgs() {
  // Both bounds are needed: when decoding fails at the second of three parameters, values_ holds
  // fewer entries than the row has parameters.
  for (size_t i = 0; i < values_.size() && i < spec_.params.size(); ++i) {
    if (spec_.params[i].key != kPasswordKey) continue;
    if (auto* text = std::get_if<std::string>(&values_[i])) crypto::wipe(*text);
  }
}

void CommandArgs::set(size_t index, Value value) {
  // Room for every parameter at once: a growing vector would leave moved copies behind.
  values_.reserve(spec_.params.size());
  // Skipped positions become empty alternatives, so a value's index stays equal to its parameter's
  // index.
  if (values_.size() <= index) values_.resize(index + 1);
  values_[index] = std::move(value);
  // A short text moves by copying its bytes: the moved-from one still holds them.
  if (index < spec_.params.size() && spec_.params[index].key == kPasswordKey) {
    // A moved-from variant keeps its alternative, so get_if still finds the leftover string to
    // wipe.
    if (auto* text = std::get_if<std::string>(&value)) crypto::wipe(*text);
  }
}

// An unknown key is a mistake in a body, not in the payload, hence the exception instead of a
// Result. The typed accessors throw too when the stored alternative differs, for example text() on
// an optional text that was null.
const CommandArgs::Value& CommandArgs::at(std::string_view key) const {
  for (size_t i = 0; i < spec_.params.size(); ++i) {
    if (spec_.params[i].key == key) return values_.at(i);
  }
  throw std::logic_error("command " + std::string(spec_.name) + " has no parameter " + std::string(key));
}

void CommandRegistry::add(std::string_view name, Body body) {
  // Dispatch dereferences the row of every registered name without a null test, and this refusal
  // is what makes that hold.
  if (find_command_spec(name) == nullptr) throw std::logic_error("not in the command table: " + std::string(name));
  bodies_.insert_or_assign(std::string(name), std::move(body));
  // Adding a plain body replaces an earlier text body as well; otherwise dispatch_command_text
  // would go on running the old one.
  if (const auto it = text_bodies_.find(name); it != text_bodies_.end()) text_bodies_.erase(it);
}

void CommandRegistry::add_text(std::string_view name, TextBody body) {
  // Wraps the text body as a plain one, so the command can be dispatched either way. The lambda
  // holds its own copy, because the original is moved into text_bodies_ below.
  add(name, [body](const CommandArgs& args) -> Answer {
    std::string text;
    if (auto written = body(args, text); !written) return fail(written.error());
    // The text must be one complete JSON value, since parse throws on anything else. OrderedJson
    // keeps the members in the order they were written.
    return OrderedJson::parse(text);
  });
  // Has to follow add, which erases the text body stored under this name.
  text_bodies_.insert_or_assign(std::string(name), std::move(body));
}

const TextBody* CommandRegistry::find_text(std::string_view name) const {
  const auto it = text_bodies_.find(name);
  return it == text_bodies_.end() ? nullptr : &it->second;
}

const Body* CommandRegistry::find(std::string_view name) const {
  const auto it = bodies_.find(name);
  return it == bodies_.end() ? nullptr : &it->second;
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

// read_encrypted_note has no password parameter in the table, yet it is listed: decoding ignores
// extra keys, so a call could still carry one.
bool carries_password(std::string_view command) {
  return command == "lock_note" || command == "unlock_note" || command == "read_encrypted_note" ||
         command == "permanently_decrypt_note";
}

namespace {

// Decodes the arguments by key in parameter order; the failure is the answer's error.
Status decode_args(const CommandRegistry& registry, const CommandSpec& spec, const Payload& payload,
                   CommandArgs& args) {
  const std::string_view name = spec.name;
  for (size_t i = 0; i < spec.params.size(); ++i) {
    const ParamSpec& param = spec.params[i];
    if (param.type == ArgType::Handle) {
      // The empty value keeps the later indices aligned with the row; bodies reach the application
      // through app() instead.
      args.set(i, CommandArgs::Value{});
      continue;
    }
    // Every decoding failure gets this frame. A limit of 2147483648 gives "invalid args `limit`
    // for command `get_recent_notes`: invalid value: integer `2147483648`, expected i32".
    const auto wrap = [&](const std::string& reason) {
      return Status(fail("invalid args `" + std::string(param.key) + "` for command `" + std::string(name) +
                         "`: " + reason));
    };
    // Tested per parameter and after the handle case, so a command that takes nothing, or only the
    // handle, still runs with a raw payload.
    if (payload.raw_bytes) {
      return wrap("command " + std::string(name) + " expected a value for key " + std::string(param.key) +
                  " but the IPC call used a bytes payload");
    }
    // Stays null both when the key is absent and when the payload is no object, so the two cases
    // end in the same missing-key error.
    const Json* member = nullptr;
    if (payload.value.is_object()) {
      const auto it = payload.value.find(param.key);
      if (it != payload.value.end()) member = &*it;
    }
    if (member == nullptr && param.type == ArgType::OptionalText) {
      args.set(i, CommandArgs::Value{});
      continue;
    }
    if (member == nullptr) {
      return wrap("command " + std::string(name) + " missing required key " + std::string(param.key));
    }
    // A password that is not a string goes on to convert, which words the type error.
    if (param.key == kPasswordKey && member->is_string()) {
      // Straight from the payload into the wiping store, without the copies a conversion makes.
      args.set(i, CommandArgs::Value(std::in_place_type<std::string>, member->get_ref<const std::string&>()));
      continue;
    }
    auto converted = convert(registry, param.type, *member);
    if (!converted) return wrap(converted.error());
    // Runs after the conversion because only then is the value known to be a text or a list of
    // texts.
    if (is_path_key(param.key) && holds_nul(*converted)) return wrap(invalid_value(*member, "a path without NUL bytes"));
    args.set(i, std::move(*converted));
  }
  return {};
}

// No command name is shorter than 7 or longer than 24 bytes.
bool plausible_name(std::string_view name) { return name.size() >= 7 && name.size() <= 24; }

}  // namespace

std::optional<Answer> dispatch_command(const CommandRegistry& registry, CallContext& context, std::string_view name,
                                       const Payload& payload) {
  // Turns away names that cannot be in the table before the map is searched. A row with a longer
  // or shorter name needs these bounds widened.
  if (!plausible_name(name)) return std::nullopt;
  const Body* body = registry.find(name);
  if (body == nullptr) return std::nullopt;
  const CommandSpec& spec = *find_command_spec(name);
  // Lives until the body has returned, and its destructor then wipes the password. A body must not
  // keep references into it.
  CommandArgs args(spec, context);
  // A decoding failure is an engaged optional holding an error; nullopt is kept for names without
  // a body.
  if (auto decoded = decode_args(registry, spec, payload, args); !decoded) return Answer(fail(decoded.error()));
  return (*body)(args);
}

std::optional<Status> dispatch_command_text(const CommandRegistry& registry, CallContext& context,
                                            std::string_view name, const Payload& payload, std::string& out) {
  if (!plausible_name(name)) return std::nullopt;
  const TextBody* body = registry.find_text(name);
  // A command that has only a plain body also ends here, so nullopt does not prove the name
  // unknown.
  if (body == nullptr) return std::nullopt;
  const CommandSpec& spec = *find_command_spec(name);
  CommandArgs args(spec, context);
  // Returns before the body runs, so `out` is untouched when the arguments are bad.
  if (auto decoded = decode_args(registry, spec, payload, args); !decoded) return decoded;
  return (*body)(args, out);
}

}  // namespace vardik_lib
