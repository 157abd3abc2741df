#pragma once
// Addresses handed to the system's default handler (the browser, the mail program).
#include <gtk/gtk.h>

#include <functional>

#include "platform/launcher.h"

namespace vardik_platform {

class GtkUrlOpener final : public UrlOpener {
 public:
  explicit GtkUrlOpener(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}
  vardik_lib::Status open_url(const std::string& url) override;

 private:
  std::function<GtkWindow*()> parent_;
};

}  // namespace vardik_platform
