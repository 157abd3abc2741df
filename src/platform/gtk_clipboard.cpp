/*
 * Carries text and RGBA pictures between the commands and the GTK clipboard. OnDemandClipboard
 * puts off GTK's start until the first call, then forwards to a GtkClipboard or, without a usable
 * display, to a clipboard that is unavailable. Pictures pass through a GdkPixbuf in both
 * directions and are copied row by row, since its rows may be padded. A write also marks the
 * content as storable, which the destructor relies on when it hands the content over.
 */
#include "platform/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <climits>
#include <cstring>

#include "platform/deferred_clipboard.h"
#include "platform/unavailable_clipboard.h"

namespace vardik_platform {
namespace {

using vardik_lib::fail;

::GtkClipboard* system_clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// A picture we can hand over: sizes that GdkPixbuf can hold and bytes that match them.
vardik_lib::Status check_rgba(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0) return fail("Invalid image: width and height must be non-zero");
  // The width is tested first so that width * 4 cannot overflow in the second test. A width of
  // 40000 makes rows of 160000 bytes, so heights above 13421 are refused.
  if (image.width > INT_MAX / 4 || image.height > INT_MAX / (image.width * 4))
    return fail("Invalid image: " + std::to_string(image.width) + "x" + std::to_string(image.height) + " is too large");
  const size_t expected = static_cast<size_t>(image.width) * image.height * 4;
  // The row copies in write_image rely on this exact size to stay inside the pixel vector.
  if (image.pixels.size() != expected)
    return fail("Invalid image: " + std::to_string(image.pixels.size()) + " bytes for " + std::to_string(image.width) +
                "x" + std::to_string(image.height) + " RGBA pixels");
  return {};
}

vardik_lib::Result<RgbaImage> rgba_from_pixbuf(GdkPixbuf* source) {
  if (gdk_pixbuf_get_colorspace(source) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(source) != 8)
    return fail("The clipboard image has an unsupported pixel format");
  // Both branches yield a reference owned here, so a single unref at the end fits either. A
  // picture without alpha gets a fourth channel and comes out opaque.
  GdkPixbuf* pixbuf = gdk_pixbuf_get_has_alpha(source) ? GDK_PIXBUF(g_object_ref(source))
                                                        : gdk_pixbuf_add_alpha(source, FALSE, 0, 0, 0);
  if (!pixbuf) return fail("Out of memory converting the clipboard image");
  RgbaImage image;
  image.width = static_cast<uint32_t>(gdk_pixbuf_get_width(pixbuf));
  image.height = static_cast<uint32_t>(gdk_pixbuf_get_height(pixbuf));
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* rows = gdk_pixbuf_read_pixels(pixbuf);
  const size_t row_bytes = static_cast<size_t>(image.width) * 4;
  image.pixels.resize(row_bytes * image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    // The source advances by the stride, the target by the bare row size, which drops the padding.
    std::memcpy(image.pixels.data() + y * row_bytes, rows + static_cast<size_t>(y) * stride, row_bytes);
  }
  g_object_unref(pixbuf);
  return image;
}

// Chooses once and keeps the choice: if GTK cannot start at the first call, later calls do not try
// again.
class OnDemandClipboard final : public DeferredClipboard {
 private:
  Clipboard& target() override {
    if (!chosen_) {
      // GTK would otherwise switch the process to the user's locale, and with it the
      // language of every system error text.
      gtk_disable_setlocale();
      if (gtk_init_check(nullptr, nullptr)) chosen_ = std::make_unique<GtkClipboard>();
      else chosen_ = std::make_unique<UnavailableClipboard>();
    }
    return *chosen_;
  }

  std::unique_ptr<Clipboard> chosen_;
};

}  // namespace

// Asks the clipboard manager to take over the content, which would otherwise go with this process.
// Without a write there is nothing of ours to store.
GtkClipboard::~GtkClipboard() {
  if (wrote_) gtk_clipboard_store(system_clipboard());
}

vardik_lib::Result<std::string> GtkClipboard::read_text() {
  // Runs the main loop while it waits for the clipboard's owner, so other events may be handled
  // before it returns. The text is ours to free.
  gchar* text = gtk_clipboard_wait_for_text(system_clipboard());
  if (!text) return fail("The clipboard holds no text");
  std::string result(text);
  g_free(text);
  return result;
}

vardik_lib::Status GtkClipboard::write_text(const std::string& text) {
  // GTK takes the length as a signed int, so a larger size would not survive the cast below.
  if (text.size() > static_cast<size_t>(INT_MAX)) return fail("Text too large for the clipboard");
  ::GtkClipboard* clipboard = system_clipboard();
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
  // A null target list stands for all formats; without this call the store at destruction would
  // have nothing to keep.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  wrote_ = true;
  return {};
}

vardik_lib::Result<RgbaImage> GtkClipboard::read_image() {
  // Waits in the main loop as read_text does, and returns a reference that must be released after
  // the conversion, whether it succeeded or not.
  GdkPixbuf* pixbuf = gtk_clipboard_wait_for_image(system_clipboard());
  if (!pixbuf) return fail("The clipboard holds no image");
  auto image = rgba_from_pixbuf(pixbuf);
  g_object_unref(pixbuf);
  return image;
}

vardik_lib::Status GtkClipboard::write_image(const RgbaImage& image) {
  // Must come before the casts to int and the row copies, which depend on the checked sizes.
  if (auto valid = check_rgba(image); !valid) return valid;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                     static_cast<int>(image.height));
  if (!pixbuf) return fail("Out of memory preparing the clipboard image");
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
  const size_t row_bytes = static_cast<size_t>(image.width) * 4;
  for (uint32_t y = 0; y < image.height; ++y) {
    // The stride of the new picture is GdkPixbuf's choice, so it is asked for and not assumed to
    // be width * 4.
    std::memcpy(rows + static_cast<size_t>(y) * stride, image.pixels.data() + y * row_bytes, row_bytes);
  }
  ::GtkClipboard* clipboard = system_clipboard();
  gtk_clipboard_set_image(clipboard, pixbuf);
  // The clipboard holds its own reference by now, so dropping ours does not free the picture.
  g_object_unref(pixbuf);
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  wrote_ = true;
  return {};
}

std::unique_ptr<Clipboard> make_on_demand_clipboard() { return std::make_unique<OnDemandClipboard>(); }

}  // namespace vardik_platform
