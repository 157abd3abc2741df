// What fontconfig offers for Simplified Chinese (in the PDF module, with cairo: fontconfig
// and FreeType are mapped only by runs that export a PDF).
#include <fontconfig/fontconfig.h>

#include "commands/export/pdf_fonts.h"

namespace vardik_lib::commands::export_ {

// The file and face fontconfig picks for ":lang=zh-cn", when that font really covers it.
std::optional<FontFile> fontconfig_chinese_font() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return std::nullopt;
  std::optional<FontFile> found;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=zh-cn"));
  if (pattern) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match) {
      FcChar8* file = nullptr;
      FcLangSet* langs = nullptr;
      int index = 0;
      const bool covers = FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch &&
                          FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("zh-cn")) != FcLangDifferentLang;
      if (covers && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = FontFile{reinterpret_cast<const char*>(file), index};
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return found;
}

}  // namespace vardik_lib::commands::export_
