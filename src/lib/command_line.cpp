/*
 * Decides from the arguments alone whether the window starts or a text and exit code are the
 * answer. The decision is built as a value without printing; the wrapper for main then writes it
 * to the two streams.
 */
#include "lib/command_line.h"

#include <cstdio>

namespace vardik_lib {
namespace {

constexpr std::string_view kUsage =
    "Usage: vardik [OPTION]\n"
    "Start Vardik, a local-first notebook of Markdown notes for command snippets.\n"
    "When Vardik already runs in this desktop session, its window is brought to the front.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n";

CommandLineAnswer misuse(std::string what) {
  return {false, kCommandLineMisuseExitCode, "", "vardik: " + what + "\nTry 'vardik --help' for more information.\n"};
}

}  // namespace

CommandLineAnswer answer_command_line(std::span<const char* const> args, std::string_view version) {
  bool options_ended = false;
  // Only a first "--" lets the loop go on; any other argument returns at once.
  for (const char* raw : args) {
    const std::string_view arg = raw;
    if (!options_ended) {
      // The first option decides, as with getopt: what comes after it is not looked at.
      if (arg == "--help") return {false, 0, std::string(kUsage), ""};
      if (arg == "--version") return {false, 0, "vardik " + std::string(version) + "\n", ""};
      if (arg == "--") {
        options_ended = true;
        continue;
      }
      // A lone "-" is an operand, not an option, as is "--help" after "--".
      if (arg.size() > 1 && arg.starts_with("-")) return misuse("unrecognized option '" + std::string(arg) + "'");
    }
    return misuse("extra operand '" + std::string(arg) + "'");
  }
  // Reached with no arguments or just "--"; the default answer starts the window.
  return {};
}

std::optional<int> answer_program_arguments(int argc, const char* const* argv, std::string_view version) {
  // argc may be 0, when there is no program name to skip and the span must stay empty.
  const CommandLineAnswer answer =
      answer_command_line(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 1 ? argc - 1 : 0), version);
  if (answer.start_window) return std::nullopt;
  std::fputs(answer.out.c_str(), stdout);
  std::fputs(answer.err.c_str(), stderr);
  std::fflush(stdout);
  return answer.exit_code;
}

}  // namespace vardik_lib
