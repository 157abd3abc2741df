/*
 * Writes a statement's rows as JSON by appending each column's bytes to one output string, without
 * building a record in between. The array writer steps the statement and hands each row to the
 * object writer, which puts down a key and then its value. An error passes straight up and leaves
 * what was already appended in `out`, so after a failure the string is incomplete and must not be
 * used as JSON.
 */
#include "db/schema/note_row_json.h"

#include <charconv>

#include "db/schema/note_metadata.h"
#include "db/schema/valid_text.h"
#include "lib/json_text.h"

namespace vardik_lib::db::schema {
namespace {

Status append_text_column(const Statement& row, int column, std::string& out) {
  auto bytes = row.text_bytes(column);
  if (!bytes) return fail(bytes.error());
  if (!append_valid_json_string(out, *bytes)) return fail(row.invalid_utf8(column));
  return {};
}

Status append_optional_text_column(const Statement& row, int column, std::string& out) {
  // NULL has to be caught here, because the plain text reader refuses any column whose type is not
  // Text.
  if (row.is_null(column)) {
    out += "null";
    return {};
  }
  return append_text_column(row, column, out);
}

Status append_flag_column(const Statement& row, int column, std::string& out) {
  auto value = row.i32(column);
  if (!value) return fail(value.error());
  out += *value != 0 ? "true" : "false";
  return {};
}

// A stored list as the record reader sees it: [] for any text it cannot read.
void append_tags(std::string_view stored, std::string& out, std::vector<std::string_view>& views) {
  out += '[';
  if (plain_tag_views(stored, views)) {
    // Nothing in them needs an escape.
    for (size_t i = 0; i < views.size(); ++i) {
      if (i > 0) out += ',';
      out += '"';
      out += views[i];
      out += '"';
    }
  } else if (const auto tags = parse_tags_text(stored)) {
    // When neither reading succeeds nothing is added between the brackets, and the result is [].
    for (size_t i = 0; i < tags->size(); ++i) {
      if (i > 0) out += ',';
      append_json_string(out, (*tags)[i]);
    }
  }
  out += ']';
}

}  // namespace

Status append_note_row_json(const Statement& row, std::string& out, std::vector<std::string_view>& tag_views) {
  // Tags first: a bad tags column fails the row before any other column is looked at.
  auto tags = row.text_bytes(5);
  if (!tags) return fail(tags.error());
  if (!is_valid_text(*tags)) return fail(row.invalid_utf8(5));

  // Shared by the three lambdas below: once it holds an error they return at once, so neither a
  // key nor a value follows the column that failed.
  Status written;
  const auto text = [&](const char* key, int column) {
    if (!written) return;
    out += key;
    written = append_text_column(row, column, out);
  };
  const auto optional_text = [&](const char* key, int column) {
    if (!written) return;
    out += key;
    written = append_optional_text_column(row, column, out);
  };
  const auto flag = [&](const char* key, int column) {
    if (!written) return;
    out += key;
    written = append_flag_column(row, column, out);
  };
  text(R"({"id":)", 0);
  text(R"(,"title":)", 1);
  text(R"(,"file_path":)", 2);
  optional_text(R"(,"platform":)", 3);
  optional_text(R"(,"category":)", 4);
  // The tags do not go through a lambda, so the status is checked by hand to keep them out of a
  // failed row.
  if (written) {
    out += R"(,"tags":)";
    append_tags(*tags, out, tag_views);
  }
  optional_text(R"(,"risk_level":)", 6);
  flag(R"(,"verified":)", 7);
  flag(R"(,"favorite":)", 8);
  text(R"(,"created":)", 9);
  text(R"(,"updated":)", 10);
  if (written) out += '}';
  return written;
}

Status append_note_rows_json(Statement& statement, std::string& out) {
  // Kept outside the loop so that rows can reuse its storage.
  std::vector<std::string_view> tag_views;
  out += '[';
  for (bool first = true;; first = false) {
    auto row = statement.step();
    if (!row) return fail(row.error());
    if (!*row) break;
    // The comma is written only once another row is known to exist: no rows give [], two give
    // [{..},{..}].
    if (!first) out += ',';
    if (auto written = append_note_row_json(statement, out, tag_views); !written) return written;
  }
  out += ']';
  return {};
}

void append_tag_counts_json(const std::map<std::string, int32_t>& counts, std::string& out) {
  out += '[';
  bool first = true;
  for (const auto& [name, count] : counts) {
    if (!first) out += ',';
    first = false;
    out += R"({"name":)";
    append_json_string(out, name);
    out += R"(,"count":)";
    // The longest int32_t, -2147483648, takes 11 characters, so the conversion always fits and its
    // error code needs no check.
    char digits[16];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, count).ptr);
    out += '}';
  }
  out += ']';
}

}  // namespace vardik_lib::db::schema
