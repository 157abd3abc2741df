/*
 * Converts index records to JSON and tag lists to and from their stored text. Reading a tag list
 * tries a quick in-place scan first and falls back to the full JSON parser only when the text
 * contains a backslash.
 */
#include "db/schema/note_metadata.h"

#include "db/schema/valid_text.h"

namespace vardik_lib::db::schema {
namespace {

nlohmann::ordered_json optional_text(std::optional<std::string>&& value) {
  return value ? nlohmann::ordered_json(std::move(*value)) : nlohmann::ordered_json(nullptr);
}

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// The views point into `text` and are valid only as long as it is. After a false answer `tags` may
// hold the entries read so far, so callers must ignore it.
bool plain_tag_views(std::string_view text, std::vector<std::string_view>& tags) {
  tags.clear();
  size_t at = 0;
  const auto skip_space = [&] {
    while (at < text.size() && is_json_space(text[at])) ++at;
  };
  skip_space();
  if (at == text.size() || text[at++] != '[') return false;
  skip_space();
  if (at < text.size() && text[at] == ']') {
    ++at;
  } else {
    for (;;) {
      if (at == text.size() || text[at++] != '"') return false;
      const size_t start = at;
      while (at < text.size() && text[at] != '"') {
        const auto byte = static_cast<unsigned char>(text[at]);
        // A view can only show the raw bytes, so a string with an escape cannot be represented
        // here; raw control characters are not legal in JSON strings.
        if (byte < 0x20 || byte == '\\') return false;
        ++at;
      }
      if (at == text.size()) return false;
      tags.push_back(text.substr(start, at - start));
      ++at;
      skip_space();
      if (at == text.size()) return false;
      const char next = text[at++];
      if (next == ']') break;
      if (next != ',') return false;
      // The loop now demands an opening quote, so a trailing comma as in ["a",] is refused.
      skip_space();
    }
  }
  skip_space();
  return at == text.size();
}

// Copies the record and hands the copy to the moving overload, so the member list exists once.
nlohmann::ordered_json note_metadata_json(const NoteMetadata& note) { return note_metadata_json(NoteMetadata(note)); }

nlohmann::ordered_json note_metadata_json(NoteMetadata&& note) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // ordered_json keeps its members in a vector; room for the eleven below avoids regrowth. Adjust
  // the number when adding a member.
  out.get_ref<nlohmann::ordered_json::object_t&>().reserve(11);
  out["id"] = std::move(note.id);
  out["title"] = std::move(note.title);
  out["file_path"] = std::move(note.file_path);
  out["platform"] = optional_text(std::move(note.platform));
  out["category"] = optional_text(std::move(note.category));
  out["tags"] = std::move(note.tags);
  out["risk_level"] = optional_text(std::move(note.risk_level));
  out["verified"] = note.verified;
  out["favorite"] = note.favorite;
  out["created"] = std::move(note.created);
  out["updated"] = std::move(note.updated);
  return out;
}

nlohmann::ordered_json tag_info_json(const TagInfo& tag) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["name"] = tag.name;
  out["count"] = tag.count;
  return out;
}

// dump() throws on invalid UTF-8, so tags must be valid before they get here.
std::string tags_text(const std::vector<std::string>& tags) { return nlohmann::json(tags).dump(); }

std::optional<std::vector<std::string>> parse_tags_text(std::string_view text) {
  if (!is_valid_text(text)) return std::nullopt;
  std::vector<std::string_view> views;
  if (plain_tag_views(text, views)) return std::vector<std::string>(views.begin(), views.end());
  // Without a backslash the quick scan already accepts every array of strings, so its refusal is
  // final.
  if (text.find('\\') == std::string_view::npos) return std::nullopt;
  // Escapes: the full JSON parser decides. It would skip a byte-order mark that a strict
  // reader refuses.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // With exceptions turned off, a syntax error comes back as a discarded value.
  const auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_array()) return std::nullopt;
  std::vector<std::string> tags;
  tags.reserve(value.size());
  for (const auto& element : value) {
    // One element of another type rejects the whole list: ["a",1] gives nothing, not "a".
    if (!element.is_string()) return std::nullopt;
    tags.push_back(element.get<std::string>());
  }
  return tags;
}

}  // namespace vardik_lib::db::schema
