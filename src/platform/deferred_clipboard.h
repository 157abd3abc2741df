#pragma once
// A clipboard that answers as another one, which it picks at its first call.
#include "platform/clipboard.h"

namespace vardik_platform {

class DeferredClipboard : public Clipboard {
 public:
  vardik_lib::Result<std::string> read_text() override { return target().read_text(); }
  vardik_lib::Status write_text(const std::string& text) override { return target().write_text(text); }
  vardik_lib::Result<RgbaImage> read_image() override { return target().read_image(); }
  vardik_lib::Status write_image(const RgbaImage& image) override { return target().write_image(image); }

 protected:
  virtual Clipboard& target() = 0;
};

}  // namespace vardik_platform
