/*
 * Picks the font for a PDF and registers it with the writer. choose_font walks the candidates and
 * then fontconfig's offer, handing each to try_font, which reads the file whole and passes the
 * bytes on; the first one the writer accepts ends the search. Failures along the way are at most
 * logged, so only the result of the built-in font can reach the caller as an error.
 */
#include "commands/export/pdf_fonts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "commands/export/export_logs.h"
#include "lib/on_demand_module.h"
#include "lib/os_error.h"

namespace vardik_lib::commands::export_ {
namespace {

// fontconfig lives in the PDF module, with the writer; a module that cannot be loaded offers nothing.
std::optional<FontFile> fontconfig_font() {
  // Looked up once per process; a failed lookup is kept too and not tried again.
  static const Result<void*> entry = module_symbol(kPdfModule, kFontconfigEntry);
  std::optional<FontFile> found;
  if (entry) reinterpret_cast<FontconfigEntry>(*entry)(found);
  return found;
}

// Opening may fail quietly (the next candidate is tried); a failed read is the load's error.
struct FontBytes {
  bool opened = false;
  Result<std::string> bytes = std::string();
};

FontBytes read_font_file(const std::string& path) {
  FontBytes out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  out.opened = true;
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal has delivered nothing and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is turned into text before close, which could overwrite it. The bytes read so far
      // are dropped, so a partial font never reaches the writer.
      out.bytes = fail(os_error_text(errno));
      break;
    }
    if (n == 0) {
      out.bytes = std::move(bytes);
      break;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

// nullopt: try the next one.
std::optional<FontHandle> try_font(PdfWriter& writer, const FontFile& font, const std::string& log_dir) {
  if (!path_present(font.path)) {
    log_msg(log_dir, "[export_pdf_file] font not found: " + font.path + "\n");
    return std::nullopt;
  }
  FontBytes file = read_font_file(font.path);
  if (!file.opened) return std::nullopt;
  // A read error and a refusal by the writer end up in the same Result, so both are logged below
  // as a failed load.
  Result<FontHandle> handle =
      file.bytes ? writer.add_external_font(std::move(*file.bytes), font.index) : fail(file.bytes.error());
  if (!handle) {
    log_msg(log_dir, "[export_pdf_file] font load failed " + font.path + ": " + handle.error() + "\n");
    return std::nullopt;
  }
  log_msg(log_dir, "[export_pdf_file] loaded font: " + font.path + "\n");
  return *handle;
}

}  // namespace

// The order is the preference, as choose_font stops at the first that loads.
std::vector<std::string> default_font_candidates() {
  return {
      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
      "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
      "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
      "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
      "/usr/share/fonts/truetype/arphic/uming.ttc",
  };
}

FontSearch default_font_search() { return FontSearch{default_font_candidates(), true, default_font_log_dir()}; }

Result<FontHandle> choose_font(PdfWriter& writer, const FontSearch& search) {
  for (const std::string& path : search.candidates) {
    // Candidates are opened at face 0, also for collections; only fontconfig's answer brings its
    // own index.
    if (auto handle = try_font(writer, FontFile{path, 0}, search.log_dir)) return *handle;
  }
  if (search.ask_fontconfig) {
    if (auto file = fontconfig_font()) {
      if (auto handle = try_font(writer, *file, search.log_dir)) return *handle;
    } else {
      log_msg(search.log_dir, "[export_pdf_file] font not found: fontconfig :lang=zh-cn\n");
    }
  }
  log_msg(search.log_dir, "[export_pdf_file] using fallback Helvetica font\n");
  return writer.add_builtin_helvetica();
}

}  // namespace vardik_lib::commands::export_
