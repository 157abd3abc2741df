#include "db/schema/create_schema.h"

#include <vector>

#include "lib/ascii_text.h"

namespace vardik_lib::db::schema {
namespace {

// SQLite matches object names without regard to ASCII case.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// Each object there once under its name, of its type; an indexed table with pages of its own
// (a view or a virtual table has none).
bool schema_holds(Connection& conn, std::span<const SchemaObject> objects) {
  auto rows = conn.prepare("SELECT type, name, rootpage FROM sqlite_schema");
  if (!rows) return false;
  std::vector<char> seen(objects.size(), 0);
  for (;;) {
    auto row = rows->step();
    if (!row) return false;
    if (!*row) break;
    auto type = rows->text_bytes(0);
    auto name = rows->text_bytes(1);
    if (!type || !name) return false;
    for (size_t i = 0; i < objects.size(); ++i) {
      if (!same_name(*name, objects[i].name)) continue;
      const bool fits = *type == objects[i].type && (!objects[i].indexed || rows->i64(2).value_or(0) > 0);
      // Anything but one fitting row fails the look.
      if (!fits || seen[i]) return false;
      seen[i] = 1;
    }
  }
  for (const char found : seen) {
    if (!found) return false;
  }
  return true;
}

}  // namespace

Status create_schema(Connection& conn, std::span<const SchemaObject> objects) {
  if (schema_holds(conn, objects)) return {};
  for (const auto& object : objects) {
    if (auto done = conn.execute(object.statement); !done) return fail(done.error());
  }
  return {};
}

}  // namespace vardik_lib::db::schema
