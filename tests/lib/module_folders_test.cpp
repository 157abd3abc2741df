// Where a program looks for its modules: an installed or copied program looks only beside
// itself and in its installed layout, never in the build folder it was built in.
#include <gtest/gtest.h>

#include "lib/on_demand_module.h"

namespace vardik_lib {
namespace {

TEST(ModuleFolders, TheBuildFolderOnlyForProgramsInsideIt) {
  using Folders = std::vector<std::filesystem::path>;
  struct Case {
    const char* program;
    const char* build;
    Folders expected;
  };
  const Case cases[] = {
      {"/usr/bin", "/src/build", {"/usr/bin", "/usr/lib/vardik"}},
      {"/opt/moved/usr/bin", "/src/build", {"/opt/moved/usr/bin", "/opt/moved/usr/lib/vardik"}},
      {"/src/build/tests/lib", "/src/build", {"/src/build/tests/lib", "/src/build/tests/lib/vardik", "/src/build"}},
      {"/src/build/tests/lib", "/src/build/", {"/src/build/tests/lib", "/src/build/tests/lib/vardik", "/src/build"}},
      // A sibling whose name only starts with the build folder's is outside it.
      {"/src/build-staged/usr/bin", "/src/build", {"/src/build-staged/usr/bin", "/src/build-staged/usr/lib/vardik"}},
      {"/src/build", "/src/build", {"/src/build", "/src/lib/vardik"}},
      {"/usr/bin", "", {"/usr/bin", "/usr/lib/vardik"}},
      {"", "/src/build", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(module_folders(c.program, "../lib/vardik", c.build), c.expected) << c.program << " in " << c.build;
  }
}

}  // namespace
}  // namespace vardik_lib
