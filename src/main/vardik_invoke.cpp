// vardik-invoke: the real command path without a window. One JSON object a line in,
// {"cmd": NAME, "args": {...}}, one envelope line out per call, one AppState for the run.
#include <algorithm>
#include <iostream>
#include <string>

#include "lib/command_channel.h"
#include "main/headless_services.h"

namespace {

// A large answer goes out in slices: one write of tens of megabytes costs the kernel many
// times what the same bytes cost in writes of a megabyte.
void write_line(const std::string& text) {
  constexpr size_t kSlice = size_t{1} << 20;
  for (size_t at = 0; at < text.size(); at += kSlice) {
    std::cout.write(text.data() + at, static_cast<std::streamsize>(std::min(kSlice, text.size() - at)));
  }
  std::cout << '\n' << std::flush;
}

}  // namespace

int main() {
  vardik_lib::AppState state;
  vardik_platform::Services services = vardik_main::headless_services();
  vardik_lib::CallContext context{state, services};
  vardik_lib::CommandRegistry registry;
  vardik_lib::register_all_commands(registry);

  std::string line;
  std::string answer;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    vardik_lib::answer_message_into(registry, context, line, answer);
    write_line(answer);
  }
  return 0;
}
