#include "platform/desktop_module.h"

#include "lib/on_demand_module.h"

namespace vardik_platform {
namespace {

using vardik_lib::fail;

class FailingClipboard final : public Clipboard {
 public:
  explicit FailingClipboard(std::string reason) : reason_("Clipboard unavailable: " + std::move(reason)) {}
  vardik_lib::Result<std::string> read_text() override { return fail(reason_); }
  vardik_lib::Status write_text(const std::string&) override { return fail(reason_); }
  vardik_lib::Result<RgbaImage> read_image() override { return fail(reason_); }
  vardik_lib::Status write_image(const RgbaImage&) override { return fail(reason_); }

 private:
  std::string reason_;
};

class LoadedClipboard final : public Clipboard {
 public:
  vardik_lib::Result<std::string> read_text() override { return target().read_text(); }
  vardik_lib::Status write_text(const std::string& text) override { return target().write_text(text); }
  vardik_lib::Result<RgbaImage> read_image() override { return target().read_image(); }
  vardik_lib::Status write_image(const RgbaImage& image) override { return target().write_image(image); }

 private:
  Clipboard& target() {
    if (!loaded_) {
      const auto entry = vardik_lib::module_symbol(kDesktopModule, kClipboardEntry);
      if (entry) reinterpret_cast<ClipboardEntry>(*entry)(loaded_);
      if (!loaded_) loaded_ = std::make_unique<FailingClipboard>(entry ? "no clipboard" : entry.error());
    }
    return *loaded_;
  }

  std::unique_ptr<Clipboard> loaded_;
};

}  // namespace

std::unique_ptr<Clipboard> make_loaded_clipboard() { return std::make_unique<LoadedClipboard>(); }

vardik_lib::Status show_items_loaded(const std::string& uri) {
  static const auto entry = vardik_lib::module_symbol(kDesktopModule, kShowItemsEntry);
  if (!entry) return fail(entry.error());
  vardik_lib::Status shown;
  reinterpret_cast<ShowItemsEntry>(*entry)(uri, shown);
  return shown;
}

}  // namespace vardik_platform
