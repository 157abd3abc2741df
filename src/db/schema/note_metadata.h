#pragma once
// The records of the note index that cross the command boundary.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vardik_lib::db::schema {

struct NoteMetadata {
  std::string id;
  std::string title;
  std::string file_path;
  std::optional<std::string> platform;
  std::optional<std::string> category;
  std::vector<std::string> tags;
  std::optional<std::string> risk_level;
  bool verified = false;
  bool favorite = false;
  std::string created;
  std::string updated;
};

struct TagInfo {
  std::string name;
  int32_t count = 0;
};

// Members in field order; absent optionals as null, tags as an array.
nlohmann::ordered_json note_metadata_json(const NoteMetadata& note);
nlohmann::ordered_json note_metadata_json(NoteMetadata&& note);  // moves the texts
nlohmann::ordered_json tag_info_json(const TagInfo& tag);

// How the index stores a tag list: compact JSON array text, "[]" for none.
std::string tags_text(const std::vector<std::string>& tags);
// The tag list of a stored text, or nothing unless the whole text is a JSON array of strings.
std::optional<std::vector<std::string>> parse_tags_text(std::string_view text);
// The common stored form, strings without escapes or control characters, read in place
// (every listing reads every note's tags). False for any text it does not fully accept.
bool plain_tag_views(std::string_view text, std::vector<std::string_view>& tags);

}  // namespace vardik_lib::db::schema
