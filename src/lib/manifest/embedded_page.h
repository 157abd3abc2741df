#pragma once
// The page compiled into this executable; defined by the source the build's packer writes.
#include "lib/manifest/embedded_assets.h"

namespace vardik_lib::manifest {

const EmbeddedAssets& embedded_page();

}  // namespace vardik_lib::manifest
