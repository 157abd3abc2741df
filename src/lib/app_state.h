#pragma once
// The only state kept between commands: two slots, each behind its own mutex, empty
// until init_db fills them. Where both are locked, the database slot goes first.
#include <memory>
#include <mutex>

namespace vardik_lib::db::schema {
class Database;
}
namespace vardik_lib::assets {
class AssetManager;
}

namespace vardik_lib {

template <class T>
struct GuardedSlot {
  std::mutex mutex;
  std::unique_ptr<T> value;  // empty until init_db
};

struct AppState {
  AppState();
  ~AppState();
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  GuardedSlot<db::schema::Database> database;
  GuardedSlot<assets::AssetManager> asset_manager;
};

}  // namespace vardik_lib
