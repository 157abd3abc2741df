#pragma once
// init_db and the slot discipline of the index commands.
#include <mutex>
#include <string>
#include <type_traits>

#include "db/schema/database.h"
#include "lib/app_state.h"
#include "lib/result.h"

namespace vardik_lib::index_commands {

inline constexpr const char* kNotInitialized = "Database not initialized";

// Opens workspace/app.db as note index and asset registry, then swaps both slots (index
// first). A failure leaves the slots as they were.
Status init_db(AppState& state, const std::string& workspace_path);

// Runs one operation on the index slot's Database under the slot's lock.
template <class Operation>
auto with_database(AppState& state, Operation&& operation)
    -> std::invoke_result_t<Operation, db::schema::Database&> {
  std::lock_guard lock(state.database.mutex);
  if (!state.database.value) return fail(kNotInitialized);
  return operation(*state.database.value);
}

}  // namespace vardik_lib::index_commands
