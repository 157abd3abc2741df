// vardik-invoke: the real command path without a window. One JSON object a line in,
// {"cmd": NAME, "args": {...}}, one envelope line out per call, one AppState for the run.
#include <iostream>
#include <string>

#include "lib/command_channel.h"
#include "main/headless_services.h"

int main() {
  vardik_lib::AppState state;
  vardik_platform::Services services = vardik_main::headless_services();
  vardik_lib::CallContext context{state, services};
  vardik_lib::CommandRegistry registry;
  vardik_lib::register_all_commands(registry);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::cout << vardik_lib::answer_and_wipe(registry, context, line) << '\n' << std::flush;
  }
  return 0;
}
