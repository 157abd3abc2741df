#pragma once
// A small owner of an SQLite connection and of its prepared statements. Every failure
// answers SQLite's own message for the connection, unchanged.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/result.h"

namespace vardik_lib::db::schema {

class Statement;

class Connection {
 public:
  // Read-write, created when missing, URI names accepted, no SQLite mutex (callers hold
  // their own lock), extended result codes, 5000 ms busy timeout, foreign keys enforced.
  static Result<Connection> open(const std::filesystem::path& path);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  Result<Statement> prepare(std::string_view sql);
  // Runs one statement without parameters to its end.
  Status execute(std::string_view sql);
  std::string error_text() const;
  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// Parameters are positional (?1 is index 1); columns count from 0.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Status bind(int index, std::string_view text);
  Status bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Status bind(int index, const std::optional<std::string>& text);  // NULL when absent
  Status bind(int index, int64_t value);
  // Binds ?1, ?2, ... in order; the first failure stops it.
  template <class... Values>
  Status bind_all(const Values&... values) {
    int index = 0;
    Status status;
    ((status = status ? bind(++index, values) : status), ...);
    return status;
  }

  // true while a row is ready, false once the statement is done.
  Result<bool> step();
  // Steps until done, for statements that answer no rows.
  Status run();

  Result<std::string> text(int column) const;
  // A text column's bytes in place, valid until the next step; UTF-8 is the caller's check.
  Result<std::string_view> text_bytes(int column) const;
  bool is_null(int column) const;
  Result<std::optional<std::string>> optional_text(int column) const;  // NULL is absent
  Result<int32_t> i32(int column) const;
  Result<int64_t> i64(int column) const;

  // The errors of a column that is no text, or no valid UTF-8.
  std::string invalid_type(int column) const;
  std::string invalid_utf8(int column) const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
  Status check_bind(int rc) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

// Moves a column's value into a record field, or answers the column's error.
template <class T>
Status take_column(Result<T> value, T& into) {
  if (!value) return fail(value.error());
  into = std::move(*value);
  return {};
}

}  // namespace vardik_lib::db::schema
