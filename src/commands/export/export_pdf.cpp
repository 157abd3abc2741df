#include "commands/export/export_pdf.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "commands/export/export_logs.h"
#include "commands/export/html_elements.h"
#include "commands/export/pdf_layout.h"
#include "lib/atomic_file.h"
#include "lib/os_error.h"

namespace vardik_lib::commands::export_ {
namespace {

// What creating the file would refuse at once: a folder in its place, or no folder to
// hold it. Checked before the document is serialised so that those runs log as such.
Status check_destination(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return path.empty() ? fail(os_error_text(ENOENT)) : Status{};
  if (::stat(parent.c_str(), &info) != 0) return fail(os_error_text(errno));
  if (!S_ISDIR(info.st_mode)) return fail(os_error_text(ENOTDIR));
  return {};
}

}  // namespace

Status export_pdf_file(std::string_view workspace, std::string_view content, std::string_view export_path,
                       const FontSearch& fonts) {
  const std::string log_path = export_log_path(workspace);
  const ExportLog log = [&](std::string_view message) { append_to_log_file(log_path, message); };
  log("\n[export_pdf_file] START content_len=" + std::to_string(content.size()) + "\n");

  auto elements = extract_html_elements(content, workspace);
  if (!elements) return fail(elements.error());
  log("[export_pdf_file] parsed " + std::to_string(elements->size()) + " elements\n");

  auto writer = make_cairo_pdf_writer("Vardik Export", page::kWidth, page::kHeight, page::kLayerName);
  if (!writer) return fail(writer.error());
  auto font = choose_font(**writer, fonts);
  if (!font) return fail(font.error());

  PageFlow flow(**writer, (*writer)->first_layer());
  paint_page_background(**writer, flow.layer());
  flow.cursor = page::kTop;
  draw_elements(flow, *font, std::move(*elements), workspace, log);

  const std::string path(export_path);
  log("[export_pdf_file] creating file: " + path + "\n");
  if (auto ok = check_destination(path); !ok) {
    log("[export_pdf_file] File::create error: " + ok.error() + "\n");
    return ok;
  }
  log("[export_pdf_file] saving PDF...\n");
  // Serialised whole before anything touches the destination; the old file stays until
  // the new one has been written beside it and renamed over it.
  auto bytes = (*writer)->save();
  if (!bytes) {
    log("[export_pdf_file] doc.save error: " + bytes.error() + "\n");
    return fail(bytes.error());
  }
  if (auto written = write_file_atomic(path, *bytes); !written) {
    log("[export_pdf_file] doc.save error: " + written.error() + "\n");
    return written;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    log("[export_pdf_file] SUCCESS - exported " + std::to_string(info.st_size) + " bytes to " + path + "\n");
  } else {
    log("[export_pdf_file] WARNING - file created but metadata failed: " + os_error_text(errno) + "\n");
  }
  return {};
}

}  // namespace vardik_lib::commands::export_
