/*
 * Runs the startup path in child processes and checks how it ends. The run function builds a
 * context with its first callback and hands it to the second, and a failure in either ends the
 * process with code 101 and a message on stderr. The last tests start real programs, one without a
 * display and one that answers commands line by line.
 */
#include <gtest/gtest.h>

#include "lib/startup.h"
#include "support/process.h"

namespace vardik_lib {
namespace {

struct Context {
  int value = 0;
};

TEST(StartupDeathTest, ContextThatFailsToBuild) {
  EXPECT_EXIT(run<Context>([]() -> Result<Context> { return fail("manifest broken"); },
                           [](Context&) -> Status { return {}; }),
              testing::ExitedWithCode(101),
              "thread that creates the generated application context: manifest broken\n"
              "the generated application context failed during creation");
}

TEST(StartupDeathTest, WindowLayerThatCannotStart) {
  // The 7 in the expected message shows that the second callback got the context the first one
  // built.
  EXPECT_EXIT(run<Context>([]() -> Result<Context> { return Context{7}; },
                           [](Context& c) -> Status { return fail("no display " + std::to_string(c.value)); }),
              testing::ExitedWithCode(101), "error while running the application: no display 7");
}

TEST(StartupDeathTest, ContextIsBuiltOnABigStack) {
  // 4 MiB of locals would overflow the default 8 MiB main stack only rarely, but a
  // default 2 MiB pthread stack always: this proves the stack size was applied.
  EXPECT_EXIT(run<Context>(
                  []() -> Result<Context> {
                    volatile char big[4 * 1024 * 1024];
                    // Writing both ends through volatile makes the program really touch the far
                    // end of the array. The sum, 1 + 2 = 3, is what the second callback checks
                    // before it reports success.
                    big[0] = 1;
                    big[sizeof big - 1] = 2;
                    return Context{big[0] + big[sizeof big - 1]};
                  },
                  [](Context& c) -> Status { return c.value == 3 ? Status{} : fail("lost"); }),
              testing::ExitedWithCode(0), "");
}

TEST(Startup, ProgramWithoutADisplayExits101) {
  const auto result = test::run_process(VARDIK_BINARY_PATH, "", {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_NE(result.err.find("error while running the application: "), std::string::npos) << result.err;
}

TEST(VardikInvoke, OneEnvelopeLinePerCall) {
  const auto lines = test::invoke_lines(
      "{\"cmd\":\"get_default_workspace\",\"args\":{}}\n"
      "\n"
      "{\"cmd\":\"get_recent_notes\",\"args\":{\"limit\":\"10\"}}\n"
      "{\"cmd\":\"nope_nope\"}\n"
      "garbage\n",
      {"HOME=/home/demo"});
  // Five lines go in and four answers come out, as the blank line gets none. Index 2 is therefore
  // the unknown command and index 3 the garbage.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], R"({"ok":true,"value":"/home/demo/vardik-workspace"})");
  EXPECT_EQ(lines[2], R"({"ok":false,"error":"Command nope_nope not found"})");
  EXPECT_EQ(lines[3], R"({"ok":false,"error":"Invalid command message: not JSON"})");
}

}  // namespace
}  // namespace vardik_lib
