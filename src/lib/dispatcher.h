#pragma once
// The command handler: matches a name against the table, decodes the arguments by key in
// parameter order, runs the body to its end and yields its answer.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/app_state.h"
#include "lib/command_table.h"
#include "lib/result.h"
#include "platform/services.h"

namespace vardik_lib {

using Json = nlohmann::json;                // free values: keys in byte order at every depth
using OrderedJson = nlohmann::ordered_json;  // records: members in field order
using Answer = Result<OrderedJson>;

// What a body may reach besides its arguments: the process state and the platform.
struct CallContext {
  AppState& state;
  vardik_platform::Services& services;
};

class CommandArgs {
 public:
  using Value = std::variant<std::monostate, std::string, int64_t, uint64_t, std::vector<uint8_t>,
                             std::vector<std::string>, Json>;

  CommandArgs(const CommandSpec& spec, CallContext& context) : spec_(spec), context_(context) {}
  // A password argument is wiped with the arguments.
  ~CommandArgs();
  CommandArgs(const CommandArgs&) = delete;
  CommandArgs& operator=(const CommandArgs&) = delete;

  const std::string& text(std::string_view key) const { return std::get<std::string>(at(key)); }
  // An optional text argument: nullptr where it was null or left out.
  const std::string* optional_text(std::string_view key) const { return std::get_if<std::string>(&at(key)); }
  int32_t i32(std::string_view key) const { return static_cast<int32_t>(std::get<int64_t>(at(key))); }
  uint64_t usize(std::string_view key) const { return std::get<uint64_t>(at(key)); }
  const std::vector<uint8_t>& bytes(std::string_view key) const { return std::get<std::vector<uint8_t>>(at(key)); }
  const std::vector<std::string>& text_list(std::string_view key) const {
    return std::get<std::vector<std::string>>(at(key));
  }
  // JSON arguments, and NoteMetadata records (already checked by the record's decoder).
  const Json& json(std::string_view key) const { return std::get<Json>(at(key)); }
  CallContext& app() const { return context_; }

  void set(size_t index, Value value);

 private:
  const Value& at(std::string_view key) const;

  const CommandSpec& spec_;
  CallContext& context_;
  std::vector<Value> values_;
};

using Body = std::function<Answer(const CommandArgs&)>;
// A body that appends its value's JSON text to `out` (the envelope being written), for
// the large listings, which then never exist as a JSON tree. On failure `out` may hold
// a part of the value; the caller drops it.
using TextBody = std::function<Status(const CommandArgs&, std::string& out)>;

// The payload of one call: the page always sends a JSON object, but a channel could
// also deliver raw bytes, which no parameter can take.
struct Payload {
  bool raw_bytes = false;
  Json value;
};

class CommandRegistry {
 public:
  // Attaches a body to a row of the command table; the name must be one of the 55.
  void add(std::string_view name, Body body);
  // Attaches a text body; dispatch_command still answers its value (the text parsed).
  void add_text(std::string_view name, TextBody body);
  const Body* find(std::string_view name) const;
  const TextBody* find_text(std::string_view name) const;
  bool has(std::string_view name) const { return find(name) != nullptr; }
  size_t size() const { return bodies_.size(); }

  // The record decoder of NoteMetadata arguments: answers the failure reason, or nothing.
  using RecordCheck = std::function<std::optional<std::string>(const Json&)>;
  void set_note_metadata_check(RecordCheck check) { note_metadata_check_ = std::move(check); }
  const RecordCheck& note_metadata_check() const { return note_metadata_check_; }

 private:
  std::map<std::string, Body, std::less<>> bodies_;
  std::map<std::string, TextBody, std::less<>> text_bodies_;
  RecordCheck note_metadata_check_;
};

// Every body that exists, registered in table order.
void register_all_commands(CommandRegistry& registry);

// nullopt when the name is not recognised; the channel then answers "Command X not found".
std::optional<Answer> dispatch_command(const CommandRegistry& registry, CallContext& context, std::string_view name,
                                       const Payload& payload);

// The same for a name with a text body (find_text): the value's JSON text is appended to `out`.
std::optional<Status> dispatch_command_text(const CommandRegistry& registry, CallContext& context,
                                            std::string_view name, const Payload& payload, std::string& out);

std::string command_not_found(std::string_view name);

// The commands whose call may hold a note's password (under the key "password"): the
// channels wipe their copies of such a call once it is answered.
bool carries_password(std::string_view command);

// How a decoder error names what it found: "null", "boolean `true`", "integer `-1`",
// "floating point `2.5`", "string \"10\"", "sequence", "map".
std::string found_form(const Json& value);

}  // namespace vardik_lib
