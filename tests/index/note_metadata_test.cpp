/*
 * Checks the stored text of a note's tags in both directions, and the JSON of a note and of a tag.
 * Reading is all or nothing: parse_tags_text gives the complete list or nullopt, never the strings
 * before a fault.
 */
#include <gtest/gtest.h>

#include "db/schema/note_metadata.h"

namespace vardik_lib::db::schema {
namespace {

using Tags = std::optional<std::vector<std::string>>;

// An empty array yields an empty list, which is distinct from the nullopt for unreadable text.
// Duplicates and their order are kept.
TEST(TagsText, ReadsOnlyWholeArraysOfStrings) {
  const struct {
    std::string text;
    Tags expected;
  } cases[] = {
      {"[]", std::vector<std::string>{}},
      {" [ ] ", std::vector<std::string>{}},
      {R"(["git","ssh"])", std::vector<std::string>{"git", "ssh"}},
      {"\t[ \"a b\" ,\n\"容器\" ]\r\n", std::vector<std::string>{"a b", "容器"}},
      {R"(["a\"b","\u00e9\n"])", std::vector<std::string>{"a\"b", "é\n"}},
      {R"(["git","git"])", std::vector<std::string>{"git", "git"}},
      {"", std::nullopt},
      {"not json", std::nullopt},
      {R"({"a":1})", std::nullopt},
      {R"(["a",1])", std::nullopt},
      {R"(["a",])", std::nullopt},
      {R"(["a"] x)", std::nullopt},
      {R"(["a"]])", std::nullopt},
      {R"(["a)", std::nullopt},
      {"[\"a\tb\"]", std::nullopt},  // a raw control character
      {R"(["\x"])", std::nullopt},
      {"\xEF\xBB\xBF[]", std::nullopt},
      {"[\"\xC3\x28\"]", std::nullopt},
      {"[null]", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_tags_text(text), expected) << text;
}

TEST(TagsText, WritesCompactArrays) {
  EXPECT_EQ(tags_text({}), "[]");
  EXPECT_EQ(tags_text({"git", "a \"q\"", "容器"}), R"(["git","a \"q\"","容器"])");
  // The reader refuses raw control characters, so this round trip works only if the writer escapes
  // the 0x01 byte as well as the backslash.
  EXPECT_EQ(parse_tags_text(tags_text({"x\\y", "\x01"})), (std::vector<std::string>{"x\\y", "\x01"}));
}

TEST(NoteMetadataJson, ElevenMembersInFieldOrder) {
  // Fields left unset here must still appear, as null, an empty array or false.
  NoteMetadata note;
  note.id = "i";
  note.title = "t";
  note.file_path = "a/b.md";
  note.category = "c";
  note.verified = true;
  note.created = "c0";
  note.updated = "u0";
  const std::string expected =
      R"({"id":"i","title":"t","file_path":"a/b.md","platform":null,"category":"c","tags":[],"risk_level":null,)"
      R"("verified":true,"favorite":false,"created":"c0","updated":"u0"})";
  EXPECT_EQ(note_metadata_json(note).dump(), expected);
  // The moved note must give the same text as the copy. It comes last because note may be emptied
  // by the move.
  EXPECT_EQ(note_metadata_json(std::move(note)).dump(), expected);
  EXPECT_EQ(tag_info_json(TagInfo{"git", 3}).dump(), R"({"name":"git","count":3})");
}

}  // namespace
}  // namespace vardik_lib::db::schema
