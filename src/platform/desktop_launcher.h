#pragma once
// The Launcher of a freedesktop session: xdg-open for a path; for an item, the file
// manager's ShowItems call, else xdg-open on the folder that holds the item.
#include <functional>
#include <string>
#include <vector>

#include "platform/launcher.h"

namespace vardik_platform {

class DesktopLauncher final : public Launcher {
 public:
  using Spawn = std::function<vardik_lib::Status(const std::vector<std::string>& argv)>;
  // Asks the file manager to show the items (file:// URIs) selected; fails when none answers.
  using ShowItems = std::function<vardik_lib::Status(const std::string& uri)>;

  explicit DesktopLauncher(Spawn spawn, ShowItems show_items = {});

  vardik_lib::Status open_path(const std::string& path) override;
  vardik_lib::Status show_item(const std::string& path) override;

 private:
  Spawn spawn_;
  ShowItems show_items_;
};

// file:// followed by the absolute path, bytes outside the unreserved set and "/" percent-encoded.
std::string file_uri(const std::string& absolute_path);

// A path that begins with "-" is given as "./-...": xdg-open would read it as an option.
std::string path_argument(const std::string& path);

}  // namespace vardik_platform
