#pragma once
// The program's command line: `--help` and `--version`, both answered without a window;
// any other argument is refused. Nothing else is taken.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vardik_lib {

inline constexpr int kCommandLineMisuseExitCode = 2;

struct CommandLineAnswer {
  // True when the window starts; the rest is then empty.
  bool start_window = true;
  int exit_code = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// `args` are the arguments after the program's name.
CommandLineAnswer answer_command_line(std::span<const char* const> args, std::string_view version);

// For main: prints the answer to `argv` and gives the exit code, or nothing when the window
// is to start.
std::optional<int> answer_program_arguments(int argc, const char* const* argv, std::string_view version);

}  // namespace vardik_lib
