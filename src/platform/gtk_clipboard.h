#pragma once
// The system clipboard (the CLIPBOARD selection) through GTK 3: UTF-8 text and RGBA
// pictures. No GTK header here, so that callers outside the window layer can hold one.
#include <memory>

#include "platform/clipboard.h"

namespace vardik_platform {

// GTK must be initialised with a display before the first call. Its waits spin a nested
// main loop: the caller keeps other command bodies from starting meanwhile.
class GtkClipboard final : public Clipboard {
 public:
  GtkClipboard() = default;
  // Offers what this program put on the clipboard to the clipboard manager, so that it
  // outlives the program.
  ~GtkClipboard() override;
  GtkClipboard(const GtkClipboard&) = delete;
  GtkClipboard& operator=(const GtkClipboard&) = delete;

  vardik_lib::Result<std::string> read_text() override;
  vardik_lib::Status write_text(const std::string& text) override;
  vardik_lib::Result<RgbaImage> read_image() override;
  vardik_lib::Status write_image(const RgbaImage& image) override;

 private:
  bool wrote_ = false;
};

// For runs without a window: initialises GTK on the first call (leaving the process
// locale alone) and is the GTK clipboard when a display could be opened, else a
// clipboard whose calls answer that there is no display.
std::unique_ptr<Clipboard> make_on_demand_clipboard();

}  // namespace vardik_platform
