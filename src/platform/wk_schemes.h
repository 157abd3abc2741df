#pragma once
// The two URI schemes the host serves itself: "app" (the embedded page) and "asset"
// (local files within the asset scope).
#include <webkit2/webkit2.h>

#include "lib/manifest/app_context.h"
#include "lib/manifest/asset_scope.h"

namespace vardik_platform {

// Both marked secure (the page needs a secure context) and CORS-enabled. `context` and
// `folders` must outlive the web context.
void register_host_schemes(WebKitWebContext* web_context, const vardik_lib::manifest::AppContext& context,
                           const vardik_lib::manifest::ScopeFolders& folders);

}  // namespace vardik_platform
