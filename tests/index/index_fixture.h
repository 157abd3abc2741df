#pragma once
// A note index on a fresh app.db in a temporary folder, and a raw second connection for
// putting rows into shapes the commands never write.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/schema/database.h"
#include "support/temp_dir.h"

namespace vardik_lib::test {

using db::schema::Database;
using db::schema::NoteMetadata;

inline NoteMetadata make_note(std::string id, std::string title, std::string file_path, std::string created,
                              std::string updated, std::vector<std::string> tags = {}, bool favorite = false) {
  NoteMetadata note;
  note.id = std::move(id);
  note.title = std::move(title);
  note.file_path = std::move(file_path);
  note.tags = std::move(tags);
  note.favorite = favorite;
  note.created = std::move(created);
  note.updated = std::move(updated);
  return note;
}

inline std::vector<std::string> ids_of(const std::vector<NoteMetadata>& notes) {
  std::vector<std::string> ids;
  for (const auto& note : notes) ids.push_back(note.id);
  return ids;
}

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Database::open(db_path());
    ASSERT_TRUE(opened) << opened.error();
    db = std::move(*opened);
  }
  std::filesystem::path db_path() const { return dir.path() / "app.db"; }

  // Runs SQL on a connection of its own, as another program would.
  void raw(const std::string& sql) {
    auto conn = db::schema::Connection::open(db_path());
    ASSERT_TRUE(conn) << conn.error();
    auto done = conn->execute(sql);
    ASSERT_TRUE(done) << done.error();
  }
  int64_t count(const std::string& sql) {
    auto conn = db::schema::Connection::open(db_path());
    auto statement = conn->prepare(sql);
    EXPECT_TRUE(statement) << statement.error();
    EXPECT_TRUE(statement->step().value_or(false));
    return statement->i64(0).value_or(-1);
  }

  TempDir dir;
  std::unique_ptr<Database> db;
};

}  // namespace vardik_lib::test
