/*
 * Joins the version text and the embedded page into the start-up context.
 */
#include "lib/manifest/app_context.h"
#include "lib/manifest/embedded_page.h"

namespace vardik_lib::manifest {

Result<AppContext> build_app_context() { return make_app_context(kVersionText, embedded_page()); }

}  // namespace vardik_lib::manifest
