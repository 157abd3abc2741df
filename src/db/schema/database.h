#pragma once
// The note index on app.db.

namespace vardik_lib::db::schema {

class Database {
 public:
  virtual ~Database() = default;
};

}  // namespace vardik_lib::db::schema
