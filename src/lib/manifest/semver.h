#pragma once
// Semantic version text (major.minor.patch[-pre][+build]) as the product's identity carries it.
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::manifest {

struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre_release;  // without the "-"
  std::string build;        // without the "+"
};

// Refuses leading zeros in numeric parts, empty identifiers and any other character.
Result<SemVer> parse_semver(std::string_view text);

}  // namespace vardik_lib::manifest
