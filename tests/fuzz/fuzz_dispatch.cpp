// Any text as a command message: an envelope comes back, the process never dies.
// Bodies that touch the disk are left out: only the decode path is under test.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/command_channel.h"
#include "lib/index/note_metadata_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vardik_lib::AppState state;
  static vardik_platform::Services services;
  static vardik_lib::CommandRegistry registry = [] {
    vardik_lib::CommandRegistry r;
    // Every row with a body that only echoes its decoded arguments.
    for (const auto& spec : vardik_lib::command_specs()) {
      r.add(spec.name, [](const vardik_lib::CommandArgs&) -> vardik_lib::Answer { return nullptr; });
    }
    // The real record decoder: it reads untrusted JSON and touches nothing.
    r.set_note_metadata_check([](const vardik_lib::Json& value) -> std::optional<std::string> {
      auto note = vardik_lib::index_commands::read_note_metadata(value);
      if (!note) return note.error();
      return std::nullopt;
    });
    return r;
  }();
  vardik_lib::CallContext context{state, services};
  const std::string envelope =
      vardik_lib::answer_message(registry, context, std::string_view(reinterpret_cast<const char*>(data), size));
  if (envelope.empty()) __builtin_trap();
  return 0;
}
