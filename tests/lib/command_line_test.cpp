// The program's command line: --help and --version answer without a window, anything else is
// refused with exit code 2; no argument starts the window.
#include <gtest/gtest.h>

#include <vector>

#include "lib/command_line.h"
#include "lib/manifest/app_context.h"
#include "support/process.h"

namespace vardik_lib {
namespace {

// The first argument decides: "--help" before an unknown option still prints help, while the
// reverse order is refused. A leading "--" ends the options, so a "--help" after it is an extra
// operand. A lone "-" counts as an operand too, not as an option.
TEST(CommandLine, AnswersByTheFirstArgument) {
  struct Case {
    std::vector<const char*> args;
    bool start_window;
    int exit_code;
    // Compared as a prefix, since the help text goes on after its first line; err is compared in
    // full.
    std::string out_starts;
    std::string err;
  };
  const std::string try_help = "\nTry 'vardik --help' for more information.\n";
  const Case cases[] = {
      {{}, true, 0, "", ""},
      {{"--"}, true, 0, "", ""},
      {{"--version"}, false, 0, "vardik 1.2.3\n", ""},
      {{"--help"}, false, 0, "Usage: vardik [OPTION]\n", ""},
      {{"--help", "--bogus"}, false, 0, "Usage: vardik [OPTION]\n", ""},
      {{"--versio"}, false, 2, "", "vardik: unrecognized option '--versio'" + try_help},
      {{"-h"}, false, 2, "", "vardik: unrecognized option '-h'" + try_help},
      {{"--bogus", "--help"}, false, 2, "", "vardik: unrecognized option '--bogus'" + try_help},
      {{"notes.md"}, false, 2, "", "vardik: extra operand 'notes.md'" + try_help},
      {{"-"}, false, 2, "", "vardik: extra operand '-'" + try_help},
      {{"--", "--help"}, false, 2, "", "vardik: extra operand '--help'" + try_help},
  };
  for (const Case& c : cases) {
    // Labels failures with the first argument; calling front on the empty list of the first case
    // would be undefined.
    const std::string shown = c.args.empty() ? "(none)" : c.args.front();
    const CommandLineAnswer answer = answer_command_line(c.args, "1.2.3");
    EXPECT_EQ(answer.start_window, c.start_window) << shown;
    EXPECT_EQ(answer.exit_code, c.exit_code) << shown;
    EXPECT_TRUE(answer.out.starts_with(c.out_starts)) << shown << ": " << answer.out;
    EXPECT_EQ(answer.err, c.err) << shown;
  }
}

// Without a display a window start fails with 101: these answer before any window is tried.
TEST(CommandLine, TheProgramAnswersWithoutAWindow) {
  const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY"};
  // Runs the built program itself, so the path from main to the answer is covered as well as the
  // function tested above.
  const auto version = test::run_argv({VARDIK_BINARY_PATH, "--version"}, "", no_display);
  EXPECT_EQ(version.exit_code, 0) << version.err;
  // The version must equal the manifest's text exactly, with one line break after it.
  EXPECT_EQ(version.out, "vardik " + std::string(manifest::kVersionText) + "\n");
  const auto help = test::run_argv({VARDIK_BINARY_PATH, "--help"}, "", no_display);
  EXPECT_EQ(help.exit_code, 0) << help.err;
  EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
  const auto unknown = test::run_argv({VARDIK_BINARY_PATH, "--open-everything"}, "", no_display);
  EXPECT_EQ(unknown.exit_code, 2);
  // A refusal leaves standard output empty, so a script reading it gets no stray text; the reason
  // goes to standard error.
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("'--open-everything'"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace vardik_lib
