#pragma once
// The tables and indexes a connection needs, made by CREATE ... IF NOT EXISTS statements.
#include <span>
#include <string_view>

#include "db/schema/sqlite.h"
#include "lib/result.h"

namespace vardik_lib::db::schema {

// One statement and what it makes.
struct SchemaObject {
  std::string_view statement;
  std::string_view type;  // "table" or "index", as the schema table names it
  std::string_view name;
  bool indexed = false;   // a table a later statement indexes: it must be an ordinary one
};

// Runs the objects' statements in order, each on its own, unless the schema already holds every
// one of `objects` so that each statement would find its object and do nothing (an index statement
// fails on a view or a virtual table, so an indexed table must be an ordinary one). On an
// existing index that is one read of the schema instead of a read transaction per statement;
// anything else, a failed look included, runs the statements as before.
Status create_schema(Connection& conn, std::span<const SchemaObject> objects);

}  // namespace vardik_lib::db::schema
