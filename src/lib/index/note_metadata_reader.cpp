/*
 * Builds a NoteMetadata from JSON in either of its two forms. One table ties each field name to a
 * pointer to its member, and both forms go through it: the object form finds the entry by key, the
 * array form by position. The member's type then selects the overload that checks and stores the
 * value. The first error ends the reading, and the half-filled note is dropped with it.
 */
#include "lib/index/note_metadata_reader.h"

#include <array>
#include <bitset>
#include <optional>
#include <variant>

#include "lib/dispatcher.h"

namespace vardik_lib::index_commands {
namespace {

using db::schema::NoteMetadata;

using Member = std::variant<std::string NoteMetadata::*, std::optional<std::string> NoteMetadata::*,
                            std::vector<std::string> NoteMetadata::*, bool NoteMetadata::*>;

// Whether a field may be missing follows from the type of its member, so making a member
// std::optional also makes its key optional in the object form.
struct Field {
  std::string_view name;
  Member member;
  bool optional() const { return std::holds_alternative<std::optional<std::string> NoteMetadata::*>(member); }
};

// Field order, which is also the order of the array form.
constexpr std::array<Field, 11> kFields = {{
    {"id", &NoteMetadata::id},
    {"title", &NoteMetadata::title},
    {"file_path", &NoteMetadata::file_path},
    {"platform", &NoteMetadata::platform},
    {"category", &NoteMetadata::category},
    {"tags", &NoteMetadata::tags},
    {"risk_level", &NoteMetadata::risk_level},
    {"verified", &NoteMetadata::verified},
    {"favorite", &NoteMetadata::favorite},
    {"created", &NoteMetadata::created},
    {"updated", &NoteMetadata::updated},
}};

std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + found_form(found) + ", expected " + std::string(expected);
}

Status read_value(const Json& value, std::string& into) {
  if (!value.is_string()) return fail(invalid_type(value, "a string"));
  into = value.get<std::string>();
  return {};
}

Status read_value(const Json& value, std::optional<std::string>& into) {
  if (value.is_null()) {
    into.reset();
    return {};
  }
  // emplace puts an empty string in place first, and the string overload then fills it or reports
  // the wrong type.
  return read_value(value, into.emplace());
}

Status read_value(const Json& value, std::vector<std::string>& into) {
  if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
  into.clear();
  for (const Json& element : value) {
    // One element of a wrong type fails the whole list, with the error for a string.
    if (auto taken = read_value(element, into.emplace_back()); !taken) return taken;
  }
  return {};
}

Status read_value(const Json& value, bool& into) {
  if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
  into = value.get<bool>();
  return {};
}

Status take_field(size_t index, const Json& value, NoteMetadata& note) {
  // visit hands over the member pointer with its real type, and that type picks the read_value
  // overload. A member of a new type needs both an entry in Member and an overload.
  return std::visit([&](auto member) { return read_value(value, note.*member); }, kFields[index].member);
}

std::optional<size_t> field_index(std::string_view key) {
  for (size_t i = 0; i < kFields.size(); ++i) {
    if (kFields[i].name == key) return i;
  }
  return std::nullopt;
}

Result<NoteMetadata> read_object(const Json& object) {
  NoteMetadata note;
  std::bitset<kFields.size()> seen;
  // The members come in byte order of their keys, so a wrong type is told before any
  // missing field.
  for (const auto& [key, value] : object.items()) {
    const auto index = field_index(key);
    // Unknown keys are ignored, whatever their value.
    if (!index) continue;
    if (auto taken = take_field(*index, value, note); !taken) return fail(taken.error());
    seen.set(*index);
  }
  for (size_t i = 0; i < kFields.size(); ++i) {
    // An optional field counts as absent without an error and keeps its default. The first missing
    // required field in table order is the one reported.
    if (!seen.test(i) && !kFields[i].optional()) {
      return fail("missing field `" + std::string(kFields[i].name) + "`");
    }
  }
  return note;
}

Result<NoteMetadata> read_array(const Json& array) {
  NoteMetadata note;
  const size_t count = array.size();
  for (size_t i = 0; i < kFields.size(); ++i) {
    // Tested before array[i] is read, since an index past the end is not allowed on a const array.
    // An array of three good values fails here with "invalid length 3"; a wrong type among them
    // would be reported first. Optional fields must be present too, as null if empty.
    if (i == count) {
      return fail("invalid length " + std::to_string(count) + ", expected struct NoteMetadata with 11 elements");
    }
    if (auto taken = take_field(i, array[i], note); !taken) return fail(taken.error());
  }
  // Extra elements are reported only after the first eleven have been read without error.
  if (count > kFields.size()) {
    return fail("invalid length " + std::to_string(count) + ", expected fewer elements in array");
  }
  return note;
}

}  // namespace

Result<NoteMetadata> read_note_metadata(const Json& value) {
  if (value.is_object()) return read_object(value);
  if (value.is_array()) return read_array(value);
  return fail(invalid_type(value, "struct NoteMetadata"));
}

}  // namespace vardik_lib::index_commands
