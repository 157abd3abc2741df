/*
 * Holds the table of extension commands the page may call and answers two questions against it:
 * may this window call this command, and may this URL be opened. Both start from refusal and need
 * an allow entry that matches, and a matching deny entry overrides it. Window labels and URLs go
 * through the same glob matcher, while extension and command names are compared exactly.
 */
#include "lib/manifest/capability.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace vardik_lib::manifest {
namespace {

// Adds one entry per command, each with a single grant: window "main", local pages. A page from a
// remote origin therefore matches none of the entries made here.
void allow(Capability& capability, const char* extension, std::initializer_list<const char*> commands) {
  for (const char* command : commands) {
    capability.allowed.push_back({extension, command, {Grant{{"main"}, "local"}}});
  }
}

}  // namespace

Capability resolved_capability() {
  Capability c;
  allow(c, "app", {"version", "name", "identifier", "package_type", "host_version", "register_listener",
                   "remove_listener"});
  allow(c, "event", {"emit", "emit_to", "listen", "unlisten"});
  allow(c, "image", {"new", "from_bytes", "from_path", "rgba", "size"});
  allow(c, "menu", {"new", "create_default", "append", "prepend", "insert", "remove", "remove_at", "items", "get",
                    "popup", "text", "set_text", "is_enabled", "set_enabled", "is_checked", "set_checked",
                    "set_accelerator", "set_icon", "set_as_app_menu", "set_as_window_menu",
                    "set_as_windows_menu", "set_as_help_menu"});
  allow(c, "path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
                    "is_absolute"});
  allow(c, "resources", {"close"});
  allow(c, "tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
                    "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"});
  allow(c, "webview", {"get_all_webviews", "webview_position", "webview_size", "toggle_devtools"});
  allow(c, "window", {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
                      "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
                      "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
                      "is_always_on_top", "title", "theme", "current_monitor", "primary_monitor", "monitor_from_point",
                      "available_monitors", "cursor_position", "toggle_maximize"});
  allow(c, "dialog", {"ask", "confirm", "message", "open", "save"});
  allow(c, "fs", {"copy_file", "exists", "mkdir", "read_file", "read_text_file", "read_text_file_lines",
                  "read_text_file_lines_next", "read_dir", "remove", "rename", "write_file",
                  "scope_app", "scope_app_recursive", "write_text_file"});
  allow(c, "opener", {"open_url", "reveal_item_in_dir"});
  allow(c, "shell", {"open"});
  // The denied list and the command scopes stay empty, so access rests on the allow entries alone.
  // Of these two scopes, url_in_opener_scope reads the "opener" one.
  c.extension_scopes = {
      {"fs",
       {"$HOME", "$HOME/*", "$APPCACHE", "$APPCACHE/*", "$APPDATA", "$APPDATA/*", "$DESKTOP", "$DESKTOP/*",
        "$DOCUMENT", "$DOCUMENT/*", "$DOWNLOAD", "$DOWNLOAD/*", "$HOME", "$HOME/*"},
       {}},
      {"opener", {"mailto:*", "tel:*", "http://*", "https://*"}, {}},
  };
  return c;
}

// The whole text must match, byte for byte and with case. On a mismatch the latest '*' takes one
// more byte and matching resumes after it; earlier stars need no second try. With "a*b" and
// "aXbb", the star first takes "X", the first "b" matches, the pattern runs out with text left,
// and the star grows to "Xb" so that the last "b" fits.
bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative match with one backtrack point: linear in practice, no recursion.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    // The star test precedes the literal one, so a '*' in the text cannot use up the wildcard as
    // an ordinary character.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

// Context and window must be satisfied by the same grant: one grant for the right window and
// another for the right context do not add up.
bool matches(const CommandPermission& entry, std::string_view extension, std::string_view command,
             std::string_view window_label, PageContext context) {
  if (entry.extension != extension || entry.command != command) return false;
  return std::any_of(entry.grants.begin(), entry.grants.end(), [&](const Grant& grant) {
    const bool context_ok = grant.context == (context == PageContext::Local ? "local" : "remote");
    return context_ok && std::any_of(grant.windows.begin(), grant.windows.end(),
                                     [&](const std::string& w) { return glob_match(w, window_label); });
  });
}

}  // namespace

// A command absent from the table is refused just like a denied one, with the same message. Both
// lists use the same matching, so a denial applies only to the windows and contexts its own grants
// name.
Status check_extension_command(const Capability& capability, std::string_view extension, std::string_view command,
                               std::string_view window_label, PageContext context) {
  const auto hit = [&](const CommandPermission& e) { return matches(e, extension, command, window_label, context); };
  const bool allowed = std::any_of(capability.allowed.begin(), capability.allowed.end(), hit);
  const bool denied = std::any_of(capability.denied.begin(), capability.denied.end(), hit);
  if (allowed && !denied) return {};
  return fail("Command " + std::string(extension) + "|" + std::string(command) + " is not allowed for window " +
              std::string(window_label));
}

namespace {

// Control characters (C0, DEL, C1) and white space, Unicode's included: a handler may cut a
// URL at any of them, so a pattern that matched the whole text would not have matched
// what is opened.
bool has_control_or_space(std::string_view url) {
  // Stepping byte by byte is enough: in well-formed UTF-8 the lead bytes tested below do not occur
  // inside another character. Bytes past the end read as 0.
  for (size_t i = 0; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (c <= 0x20 || c == 0x7F) return true;
    const auto next = i + 1 < url.size() ? static_cast<unsigned char>(url[i + 1]) : 0;
    const auto third = i + 2 < url.size() ? static_cast<unsigned char>(url[i + 2]) : 0;
    // C2 leads U+0080 to U+00BF; stopping at A0 takes in the C1 controls and the no-break space
    // but leaves printable characters such as U+00A1.
    if (c == 0xC2 && next >= 0x80 && next <= 0xA0) return true;  // U+0080..U+00A0
    if (c == 0xE1 && next == 0x9A && third == 0x80) return true;                     // U+1680
    if (c == 0xE2 && next == 0x80 && (third <= 0x8A || third == 0xA8 || third == 0xA9 || third == 0xAF)) {
      return true;  // U+2000..U+200A, U+2028, U+2029, U+202F
    }
    if (c == 0xE2 && next == 0x81 && third == 0x9F) return true;  // U+205F
    if (c == 0xE3 && next == 0x80 && third == 0x80) return true;  // U+3000
  }
  return false;
}

}  // namespace

bool url_in_opener_scope(const Capability& capability, std::string_view url) {
  // This must come before the patterns, because '*' matches spaces and control characters too.
  if (has_control_or_space(url)) return false;
  for (const ExtensionScope& scope : capability.extension_scopes) {
    if (scope.extension != "opener") continue;
    const auto hit = [&](const std::string& pattern) { return glob_match(pattern, url); };
    return std::any_of(scope.allow.begin(), scope.allow.end(), hit) &&
           std::none_of(scope.deny.begin(), scope.deny.end(), hit);
  }
  return false;
}

}  // namespace vardik_lib::manifest
