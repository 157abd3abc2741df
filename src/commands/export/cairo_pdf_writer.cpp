// The PDF writer over cairo. Fonts are FreeType faces made from bytes in memory; each face
// owns its bytes and is released by cairo itself when its last user goes, which may be
// after this writer is gone (cairo keeps a cache of scaled fonts).
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <vector>

#include "commands/export/pdf_writer.h"
#include "lib/path_text.h"

namespace vardik_lib::commands::export_ {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

// Debian builds FreeType without its error strings; this takes them from its own table.
std::string freetype_error_text(FT_Error code) {
#undef FTERRORS_H_
// FT_ERRORS_H expands these macros once per error, so including it inside the initializer below
// fills kErrors with code and text pairs; undefining its guard lets it be read again.
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}};
  static const struct {
    int code;
    const char* text;
  } kErrors[] =
#include FT_ERRORS_H
  for (const auto& entry : kErrors) {
    if (entry.text && entry.code == code) return entry.text;
  }
  return "FreeType error " + std::to_string(code);
}

// One library for the process: faces may outlive any one writer inside cairo's cache.
FT_Library freetype() {
  // Made once, on first use; a failed start leaves null for the rest of the process, and
  // add_external_font then reports it.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}
// Guards FT_New_Memory_Face and FT_Done_Face, which both change the shared library object's list
// of faces.
std::mutex& freetype_mutex() {
  static std::mutex mutex;
  return mutex;
}

// FreeType does not copy the bytes given to FT_New_Memory_Face, so they must live as long as the
// face: the destructor body closes the face before the member bytes is freed.
struct FaceOwner {
  std::string bytes;
  FT_Face face = nullptr;
  ~FaceOwner() {
    std::lock_guard lock(freetype_mutex());
    if (face) FT_Done_Face(face);
  }
};
// cairo tells user data apart by the key's address; the contents are not used.
const cairo_user_data_key_t kFaceOwnerKey{};

cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Draws on one cairo context whose PDF bytes gather in output_. Callers give millimetres from the
// lower left corner with y upward, while cairo counts points from the top left with y downward, so
// the drawing methods flip y with page_height_pt_. Layer handles are accepted but not used:
// drawing goes to the current page.
class CairoPdfWriter final : public PdfWriter {
 public:
  CairoPdfWriter(float width_mm, float height_mm) : page_height_pt_(height_mm * kPointsPerMm) {
    surface_ = cairo_pdf_surface_create_for_stream(append_to_string, &output_, width_mm * kPointsPerMm,
                                                   page_height_pt_);
    cr_ = cairo_create(surface_);
    cairo_set_line_width(cr_, 1.0);  // cairo starts at 2 pt; PDF's own default is 1
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  }
  ~CairoPdfWriter() override {
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
    for (cairo_font_face_t* face : fonts_) cairo_font_face_destroy(face);
  }
  // The surface holds the address of output_, so the object must not be copied.
  CairoPdfWriter(const CairoPdfWriter&) = delete;
  CairoPdfWriter& operator=(const CairoPdfWriter&) = delete;

  Status status() const {
    const cairo_status_t status = cairo_surface_status(surface_);
    if (status != CAIRO_STATUS_SUCCESS) return fail(cairo_status_to_string(status));
    return {};
  }
  void set_title(std::string_view title) {
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, std::string(title).c_str());
  }

  LayerHandle first_layer() const override { return LayerHandle{0}; }

  // Cairo has no optional-content layers: the page's one layer is the page itself.
  LayerHandle add_page(float width_mm, float height_mm, std::string_view) override {
    // show_page closes the old page at its own size; the new size must be set after it and before
    // anything is drawn.
    cairo_show_page(cr_);
    page_height_pt_ = height_mm * kPointsPerMm;
    cairo_pdf_surface_set_size(surface_, width_mm * kPointsPerMm, page_height_pt_);
    return LayerHandle{++page_};
  }

  Result<FontHandle> add_external_font(std::string bytes, long face_index) override {
    FT_Library library = freetype();
    if (!library) return fail("FreeType could not be started");
    // Declared outside the locked block so that on an early return the lock is released before
    // ~FaceOwner takes the same mutex, which is not recursive.
    auto owner = std::make_unique<FaceOwner>();
    owner->bytes = std::move(bytes);
    {
      std::lock_guard lock(freetype_mutex());
      const FT_Error error =
          FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(owner->bytes.data()),
                             static_cast<FT_Long>(owner->bytes.size()), face_index, &owner->face);
      if (error != 0) {
        owner->face = nullptr;
        return fail(freetype_error_text(error));
      }
    }
    if (!FT_IS_SCALABLE(owner->face)) return fail("the font has no outlines");
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(owner->face, 0);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
      const std::string text = cairo_status_to_string(cairo_font_face_status(face));
      cairo_font_face_destroy(face);
      return fail(text);
    }
    FaceOwner* raw = owner.get();
    // Once attached, cairo deletes the owner when the font face's last reference goes; if
    // attaching fails, the callback is not kept and owner still frees it.
    const cairo_status_t attached = cairo_font_face_set_user_data(
        face, &kFaceOwnerKey, raw, [](void* data) { delete static_cast<FaceOwner*>(data); });
    if (attached != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(face);
      return fail(cairo_status_to_string(attached));
    }
    // Given up just after cairo has taken it over, or the owner would be deleted twice.
    owner.release();
    fonts_.push_back(face);
    return FontHandle{static_cast<int>(fonts_.size() - 1)};
  }

  Result<FontHandle> add_builtin_helvetica() override {
    cairo_font_face_t* face = cairo_toy_font_face_create("Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
      const std::string text = cairo_status_to_string(cairo_font_face_status(face));
      cairo_font_face_destroy(face);
      return fail(text);
    }
    fonts_.push_back(face);
    return FontHandle{static_cast<int>(fonts_.size() - 1)};
  }

  // Kept here and set before each paint, because fill, outline and text share cairo's one source
  // colour.
  void set_fill_color(LayerHandle, Rgb color) override { fill_ = color; }
  void set_outline_color(LayerHandle, Rgb color) override { outline_ = color; }

  // Corners may come in either order. On a 297 mm page, y 10 and 20 give a top of 277 mm and a
  // bottom of 287 mm from the upper edge.
  void add_rect(LayerHandle, float x1, float y1, float x2, float y2, PaintMode mode) override {
    const double left = std::min(x1, x2) * kPointsPerMm, right = std::max(x1, x2) * kPointsPerMm;
    const double top = page_height_pt_ - std::max(y1, y2) * kPointsPerMm;
    const double bottom = page_height_pt_ - std::min(y1, y2) * kPointsPerMm;
    cairo_rectangle(cr_, left, top, right - left, bottom - top);
    cairo_set_source_rgb(cr_, fill_.r, fill_.g, fill_.b);
    if (mode == PaintMode::Fill) {
      cairo_fill(cr_);
      return;
    }
    cairo_fill_preserve(cr_);
    cairo_set_source_rgb(cr_, outline_.r, outline_.g, outline_.b);
    cairo_stroke(cr_);
  }

  void write_text(LayerHandle, std::string_view text, float size_pt, float x, float y, FontHandle font) override {
    if (font.id < 0 || static_cast<size_t>(font.id) >= fonts_.size() || text.empty()) return;
    // cairo takes NUL-terminated UTF-8 and stops working on an invalid string.
    std::string clean = is_valid_utf8(text) ? std::string(text) : lossy_utf8(text);
    std::erase(clean, '\0');
    if (clean.empty()) return;
    cairo_set_font_face(cr_, fonts_[static_cast<size_t>(font.id)]);
    cairo_set_font_size(cr_, size_pt);
    cairo_set_source_rgb(cr_, fill_.r, fill_.g, fill_.b);
    cairo_move_to(cr_, x * kPointsPerMm, page_height_pt_ - y * kPointsPerMm);
    cairo_show_text(cr_, clean.c_str());
    // show_text leaves a current point after the last glyph; clearing it keeps it out of the next
    // path.
    cairo_new_path(cr_);
  }

  void place_image(LayerHandle, const RgbImage& image, float x, float y, float scale_x, float scale_y,
                   float dpi) override {
    if (image.width == 0 || image.height == 0) return;
    cairo_surface_t* picture =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(image.width), static_cast<int>(image.height));
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(picture);
      return;
    }
    cairo_surface_flush(picture);
    unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (uint32_t row = 0; row < image.height; ++row) {
      // cairo may pad its rows, so they are stepped by stride, while the source rows are packed at
      // 3 bytes a pixel.
      auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row) * stride);
      const uint8_t* in = image.pixels.data() + static_cast<size_t>(row) * image.width * 3;
      for (uint32_t col = 0; col < image.width; ++col, in += 3) {
        // RGB24 is a native 32-bit word with the top byte unused: 255, 128, 0 becomes 0x00FF8000.
        out[col] = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
      }
    }
    cairo_surface_mark_dirty(picture);
    // At 300 dpi and scale 1 a pixel is 0.24 pt, so 300 pixels span 72 pt, one inch.
    const double per_pixel_x = scale_x * 72.0 / dpi, per_pixel_y = scale_y * 72.0 / dpi;
    const double height_pt = image.height * per_pixel_y;
    cairo_save(cr_);
    // x and y name the picture's lower left corner, but cairo paints down from the top, so the
    // origin goes up by the height; translating before scaling keeps the shift in points.
    cairo_translate(cr_, x * kPointsPerMm, page_height_pt_ - y * kPointsPerMm - height_pt);
    cairo_scale(cr_, per_pixel_x, per_pixel_y);
    cairo_set_source_surface(cr_, picture, 0, 0);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(picture);
  }

  Result<std::string> save() override {
    // Read before the context is destroyed, as its error would go with it.
    const cairo_status_t drawing = cairo_status(cr_);
    cairo_destroy(cr_);
    cr_ = nullptr;
    // Finishing writes the rest of the PDF into output_, so the bytes are not complete before this
    // call.
    cairo_surface_finish(surface_);
    if (drawing != CAIRO_STATUS_SUCCESS) return fail(cairo_status_to_string(drawing));
    if (auto ok = status(); !ok) return fail(ok.error());
    return std::move(output_);
  }

 private:
  std::string output_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  double page_height_pt_;
  size_t page_ = 0;
  Rgb fill_{0, 0, 0};
  Rgb outline_{0, 0, 0};
  std::vector<cairo_font_face_t*> fonts_;
};

}  // namespace

Result<std::unique_ptr<PdfWriter>> new_cairo_pdf_writer(std::string_view title, float width_mm, float height_mm,
                                                        std::string_view) {
  auto writer = std::make_unique<CairoPdfWriter>(width_mm, height_mm);
  if (auto ok = writer->status(); !ok) return fail(ok.error());
  writer->set_title(title);
  return std::unique_ptr<PdfWriter>(std::move(writer));
}

}  // namespace vardik_lib::commands::export_
