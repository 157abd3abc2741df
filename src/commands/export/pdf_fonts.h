#pragma once
// The search for the one font that serves all text of a PDF: fixed candidate files first,
// then what fontconfig offers for Simplified Chinese, then the writer's built-in Helvetica.
#include <optional>
#include <string>
#include <vector>

#include "commands/export/pdf_writer.h"

namespace vardik_lib::commands::export_ {

struct FontSearch {
  std::vector<std::string> candidates;
  bool ask_fontconfig = true;
  std::string log_dir;  // the font-search log's folder; empty: no log
};

std::vector<std::string> default_font_candidates();
FontSearch default_font_search();

// Only fails when even the built-in fallback is refused.
Result<FontHandle> choose_font(PdfWriter& writer, const FontSearch& search);

struct FontFile {
  std::string path;
  int index = 0;  // the face in a collection
};

// The module's side (kPdfModule): the file and face fontconfig picks for ":lang=zh-cn",
// when that font really covers it; and its entry point (C name, for dlsym).
std::optional<FontFile> fontconfig_chinese_font();
using FontconfigEntry = void (*)(std::optional<FontFile>& out);
inline constexpr const char* kFontconfigEntry = "vardik_fontconfig_chinese_font";

}  // namespace vardik_lib::commands::export_
