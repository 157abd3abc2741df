/*
 * Wraps SQLite handles so that each is released once and each failing call becomes an error text.
 * A Connection opens and configures the database and prepares Statements, which borrow its handle
 * to fetch messages. A Statement is bound, then stepped, and its columns are read while a row is
 * ready. Column readers build on each other: the text readers rest on the in-place bytes, and the
 * 32-bit integer on the 64-bit one. They check the stored type first, so SQLite's own conversions
 * between types are not used.
 */
#include "db/schema/sqlite.h"

#include <limits>
#include <utility>

#include "db/schema/valid_text.h"

namespace vardik_lib::db::schema {
namespace {

constexpr int kBusyTimeoutMs = 5000;
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

std::string_view type_name(int type) {
  switch (type) {
    case SQLITE_NULL: return "Null";
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    default: return "Blob";
  }
}

}  // namespace

Result<Connection> Connection::open(const std::filesystem::path& path) {
  const std::string& name = path.native();
  // A NUL would cut the name short and open some other file.
  if (name.find('\0') != std::string::npos) return fail(sqlite3_errstr(SQLITE_CANTOPEN));
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(name.c_str(), &db, kOpenFlags, nullptr);
  // Wrapped before the result is checked: SQLite can hand back a handle even when opening fails,
  // and it must still be closed.
  Connection connection(db);
  // The handle is null when SQLite could not allocate it, so the message then comes from the code
  // alone.
  if (rc != SQLITE_OK) return fail(db ? connection.error_text() : std::string(sqlite3_errstr(rc)));
  sqlite3_extended_result_codes(db, 1);
  if (sqlite3_busy_timeout(db, kBusyTimeoutMs) != SQLITE_OK) return fail(connection.error_text());
  int enforced = 0;
  // SQLite writes the resulting setting into `enforced`. It is checked as well as the return code,
  // because a library built without foreign keys can answer OK and leave them off.
  if (sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &enforced) != SQLITE_OK || enforced != 1) {
    return fail(connection.error_text());
  }
  return connection;
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (db_) sqlite3_close_v2(db_);
    // The source is left with null, so its destructor closes nothing.
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Connection::~Connection() {
  // With statements still open, this call puts off the real close until the last of them is
  // finalized.
  if (db_) sqlite3_close_v2(db_);
}

std::string Connection::error_text() const { return sqlite3_errmsg(db_); }

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  // The length is passed along, so `sql` needs no terminating NUL. Only its first statement is
  // compiled.
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    return fail(error_text());
  }
  return Statement(db_, statement);
}

Status Connection::execute(std::string_view sql) {
  auto statement = prepare(sql);
  if (!statement) return fail(statement.error());
  return statement->run();
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (statement_) sqlite3_finalize(statement_);
    // The connection handle is only borrowed, so it is copied and never closed here.
    db_ = other.db_;
    statement_ = std::exchange(other.statement_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  if (statement_) sqlite3_finalize(statement_);
}

Status Statement::check_bind(int rc) const {
  if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db_));
  return {};
}

Status Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text may go away before the
  // statement is stepped.
  return check_bind(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status Statement::bind(int index, const std::optional<std::string>& text) {
  if (!text) return check_bind(sqlite3_bind_null(statement_, index));
  return bind(index, std::string_view(*text));
}

Status Statement::bind(int index, int64_t value) { return check_bind(sqlite3_bind_int64(statement_, index, value)); }

Result<bool> Statement::step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(sqlite3_errmsg(db_));
}

Status Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return fail(row.error());
    // Rows that do turn up are stepped over and their values dropped.
    if (!*row) return {};
  }
}

std::string Statement::invalid_type(int column) const {
  const char* name = sqlite3_column_name(statement_, column);
  return "Invalid column type " + std::string(type_name(sqlite3_column_type(statement_, column))) +
         " at index: " + std::to_string(column) + ", name: " + (name ? name : "");
}

std::string Statement::invalid_utf8(int column) const {
  const char* name = sqlite3_column_name(statement_, column);
  return "Invalid UTF-8 text at index: " + std::to_string(column) + ", name: " + (name ? name : "");
}

Result<std::string_view> Statement::text_bytes(int column) const {
  // The type is asked before the value is fetched, since fetching a number as text would convert
  // it and make a later type answer unreliable.
  if (sqlite3_column_type(statement_, column) != SQLITE_TEXT) return fail(invalid_type(column));
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // The size is read after the text, the order SQLite asks for, and it keeps any NUL bytes inside
  // the value.
  return std::string_view(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

bool Statement::is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

Result<std::string> Statement::text(int column) const {
  auto bytes = text_bytes(column);
  if (!bytes) return fail(bytes.error());
  if (!is_valid_text(*bytes)) return fail(invalid_utf8(column));
  return std::string(*bytes);
}

Result<std::optional<std::string>> Statement::optional_text(int column) const {
  if (is_null(column)) return std::optional<std::string>();
  auto value = text(column);
  if (!value) return fail(value.error());
  return std::optional<std::string>(std::move(*value));
}

Result<int64_t> Statement::i64(int column) const {
  // A Real is refused even when whole: 3.0 fails instead of becoming 3.
  if (sqlite3_column_type(statement_, column) != SQLITE_INTEGER) return fail(invalid_type(column));
  return static_cast<int64_t>(sqlite3_column_int64(statement_, column));
}

Result<int32_t> Statement::i32(int column) const {
  auto value = i64(column);
  if (!value) return fail(value.error());
  // 2147483647 passes and 2147483648 fails; without this check the cast would quietly give another
  // number.
  if (*value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max()) {
    return fail("Integer " + std::to_string(*value) + " out of range at index " + std::to_string(column));
  }
  return static_cast<int32_t>(*value);
}

}  // namespace vardik_lib::db::schema
