// Any editor HTML through the PDF export's block extraction, styled runs, colours, entities
// and attribute reading. Images are looked up in an empty workspace of its own.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/export/html_elements.h"
#include "commands/export/html_text.h"
#include "commands/export/inline_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace ex = vardik_lib::commands::export_;
  static const struct Workspace {
    std::string path;
    Workspace() {
      char pattern[] = "/tmp/vardik-fuzz-export-XXXXXX";
      path = ::mkdtemp(pattern);
    }
    ~Workspace() { ::rmdir(path.c_str()); }
  } workspace;
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  (void)ex::extract_html_elements(html, workspace.path);
  for (const auto& run : ex::parse_inline_runs(html, ex::base_run_style())) {
    if (run.style.font_size < 6.0f || run.style.font_size > 48.0f) __builtin_trap();
  }
  (void)ex::parse_css_color(html);
  (void)ex::decode_html_entities(html);
  (void)ex::extract_attr(html, "src");
  return 0;
}
