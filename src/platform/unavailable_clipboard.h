#pragma once
// The clipboard of a run without a display: every call answers why it cannot work.
#include "platform/clipboard.h"

namespace vardik_platform {

inline constexpr const char* kNoDisplayClipboard = "Clipboard unavailable: no display";

class UnavailableClipboard final : public Clipboard {
 public:
  vardik_lib::Result<std::string> read_text() override { return vardik_lib::fail(kNoDisplayClipboard); }
  vardik_lib::Status write_text(const std::string&) override { return vardik_lib::fail(kNoDisplayClipboard); }
  vardik_lib::Result<RgbaImage> read_image() override { return vardik_lib::fail(kNoDisplayClipboard); }
  vardik_lib::Status write_image(const RgbaImage&) override { return vardik_lib::fail(kNoDisplayClipboard); }
};

}  // namespace vardik_platform
