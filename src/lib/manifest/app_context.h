#pragma once
// The application context: everything about the program that is fixed at build time
// (identity, the one window, security policy, asset scope, extension settings, icon,
// capability) together with the embedded page. Built once before the window exists.
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "lib/manifest/capability.h"
#include "lib/manifest/content_policy.h"
#include "lib/manifest/embedded_assets.h"
#include "lib/manifest/semver.h"
#include "lib/result.h"

namespace vardik_lib::manifest {

// The build reads both from here: the package, the desktop entry and the metainfo carry them.
inline constexpr std::string_view kVersionText = "0.1.0";
// Also the desktop entry's and the icon's name, and the window's class.
inline constexpr std::string_view kApplicationId = "org.vardik.vardik";

struct PackageInfo {
  std::string product_name;
  std::string name;
  SemVer version;
  std::string version_text;
  std::string identifier;
  std::string description;
};

struct Rgba {
  uint8_t red, green, blue, alpha;
};

struct WindowDefinition {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = "Vardik";
  int width = 1200;
  int height = 800;
  int min_width = 900;
  int min_height = 600;
  bool centered = true;
  bool decorations = false;
  Rgba background{248, 251, 250, 255};
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focused = true;
  bool shadow = true;
  bool drag_drop_events = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool zoom_hotkeys = false;
  bool incognito = false;
  bool developer_tools = false;
};

inline constexpr int kIconSize = 16;
using IconPixels = std::array<uint8_t, kIconSize * kIconSize * 4>;  // straight RGBA, rows top to bottom

struct AppContext {
  PackageInfo package;
  WindowDefinition window;
  ContentPolicy content_policy;
  std::vector<std::string> asset_scope;
  nlohmann::json extension_settings;
  EmbeddedAssets assets;
  IconPixels default_icon{};
  Capability capability;
};

IconPixels default_window_icon();

// The context with the given version text; a text that is not a semantic version fails.
Result<AppContext> make_app_context(std::string_view version_text, const EmbeddedAssets& assets);

// The product's context over the page compiled into this executable.
Result<AppContext> build_app_context();

}  // namespace vardik_lib::manifest
