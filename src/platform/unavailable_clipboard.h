#pragma once
// The clipboard of a run without a display (or without the desktop module): every call
// answers why it cannot work.
#include <string>
#include <utility>

#include "platform/clipboard.h"

namespace vardik_platform {

inline constexpr const char* kNoDisplayClipboard = "Clipboard unavailable: no display";

class UnavailableClipboard final : public Clipboard {
 public:
  explicit UnavailableClipboard(std::string reason = kNoDisplayClipboard) : reason_(std::move(reason)) {}
  vardik_lib::Result<std::string> read_text() override { return vardik_lib::fail(reason_); }
  vardik_lib::Status write_text(const std::string&) override { return vardik_lib::fail(reason_); }
  vardik_lib::Result<RgbaImage> read_image() override { return vardik_lib::fail(reason_); }
  vardik_lib::Status write_image(const RgbaImage&) override { return vardik_lib::fail(reason_); }

 private:
  std::string reason_;
};

}  // namespace vardik_platform
