/*
 * Defined here because deleting through unique_ptr needs the complete types.
 */
#include "lib/app_state.h"

#include "assets/asset_manager.h"
#include "db/schema/database.h"

namespace vardik_lib {

AppState::AppState() = default;
AppState::~AppState() = default;

}  // namespace vardik_lib
