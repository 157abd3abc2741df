/*
 * Opens paths and shows items through two functions given at construction: one starts a program,
 * the other, which may be absent, asks the file manager. show_item makes the path absolute first,
 * because both the file URI and the fallback folder are derived from it. open_path keeps the path
 * as given, apart from the guard against a leading dash.
 */
#include "platform/desktop_launcher.h"

#include <filesystem>

namespace vardik_platform {
namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

std::string absolute_text(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // If the absolute path cannot be worked out, the text goes on unchanged.
  return ec ? path : absolute.lexically_normal().native();
}

// The folder holding the item; a trailing "/" names the item itself, not a child.
std::string containing_folder(const std::string& absolute_path) {
  std::filesystem::path item(absolute_path);
  // "/srv/docs/" has no file name, so it first becomes "/srv/docs" and its folder is then "/srv".
  if (!item.has_filename()) item = item.parent_path();
  const std::filesystem::path parent = item.parent_path();
  return parent.empty() ? std::string("/") : parent.native();
}

}  // namespace

DesktopLauncher::DesktopLauncher(Spawn spawn, ShowItems show_items)
    : spawn_(std::move(spawn)), show_items_(std::move(show_items)) {}

vardik_lib::Status DesktopLauncher::open_path(const std::string& path) {
  return spawn_({"xdg-open", path_argument(path)});
}

vardik_lib::Status DesktopLauncher::show_item(const std::string& path) {
  const std::string absolute = absolute_text(path);
  // An absent function and a failed call both fall through to opening the folder.
  if (show_items_ && show_items_(file_uri(absolute))) return {};
  return spawn_({"xdg-open", containing_folder(absolute)});
}

std::string file_uri(const std::string& absolute_path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char ch : absolute_path) {
    // A plain char may be negative, which would make the shift below index outside the hex table.
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      uri += ch;
    } else {
      uri += '%';
      // High half first: a space, 0x20, becomes "%20", and the two UTF-8 bytes of "é" become
      // "%C3%A9".
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string path_argument(const std::string& path) { return path.starts_with("-") ? "./" + path : path; }

}  // namespace vardik_platform
