#include "db/schema/note_metadata.h"

namespace vardik_lib::db::schema {
namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json note_metadata_json(const NoteMetadata& note) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = note.id;
  out["title"] = note.title;
  out["file_path"] = note.file_path;
  out["platform"] = optional_text(note.platform);
  out["category"] = optional_text(note.category);
  out["tags"] = note.tags;
  out["risk_level"] = optional_text(note.risk_level);
  out["verified"] = note.verified;
  out["favorite"] = note.favorite;
  out["created"] = note.created;
  out["updated"] = note.updated;
  return out;
}

nlohmann::ordered_json tag_info_json(const TagInfo& tag) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["name"] = tag.name;
  out["count"] = tag.count;
  return out;
}

std::string tags_text(const std::vector<std::string>& tags) { return nlohmann::json(tags).dump(); }

std::optional<std::vector<std::string>> parse_tags_text(std::string_view text) {
  // The JSON parser would skip a byte-order mark that a strict reader refuses.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  const auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_array()) return std::nullopt;
  std::vector<std::string> tags;
  tags.reserve(value.size());
  for (const auto& element : value) {
    if (!element.is_string()) return std::nullopt;
    tags.push_back(element.get<std::string>());
  }
  return tags;
}

}  // namespace vardik_lib::db::schema
