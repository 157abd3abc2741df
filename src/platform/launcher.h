#pragma once
// Handing paths and addresses to the desktop: the file manager and the default handler.
#include <string>

#include "lib/result.h"

namespace vardik_platform {

class Launcher {
 public:
  virtual ~Launcher() = default;
  // Opens a path with its default handler (a folder in the file manager), detached.
  virtual vardik_lib::Status open_path(const std::string& path) = 0;
  // Opens the folder holding `path` with the item selected, where the file manager allows it.
  virtual vardik_lib::Status show_item(const std::string& path) = 0;
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual vardik_lib::Status open_url(const std::string& url) = 0;
};

}  // namespace vardik_platform
