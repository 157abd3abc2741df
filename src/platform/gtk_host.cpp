#include "platform/gtk_host.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <malloc.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

#include "crypto/secret.h"
#include "lib/dispatcher.h"
#include "lib/manifest/asset_scope.h"
#include "platform/call_queue.h"
#include "platform/command_router.h"
#include "platform/dialog_script.h"
#include "platform/desktop_launcher.h"
#include "platform/detached_spawn.h"
#include "platform/gtk_clipboard.h"
#include "platform/gtk_dialogs.h"
#include "platform/gtk_file_manager.h"
#include "platform/gtk_notes_watch.h"
#include "platform/gtk_single_instance.h"
#include "platform/gtk_url_opener.h"
#include "platform/gtk_window_port.h"
#include "platform/services.h"
#include "platform/wk_page_scripts.h"
#include "platform/wk_schemes.h"

namespace vardik_platform {
namespace {

using vardik_lib::Answer;
using vardik_lib::OrderedJson;
using Json = nlohmann::json;
namespace manifest = vardik_lib::manifest;

constexpr const char* kPageUrl = "app://localhost/";
// The page hears a close asked for by the window manager and may keep the window open
// (it then closes it itself with close_window once it is done).
constexpr const char* kCloseRequestScript =
    "(() => { const e = new Event('vardik:close-requested', { cancelable: true });"
    " return window.dispatchEvent(e) ? 'close' : 'kept'; })()";
// Only a page that never answers is closed without its answer: a busy one (a large note on a
// loaded two-core machine took over 3 s) still holds the edits its save would write.
constexpr guint kCloseAnswerTimeoutMs = 15000;

bool is_page_uri(const char* uri) { return uri != nullptr && g_str_has_prefix(uri, kPageUrl); }

// At most kMaxReloads page reloads within any kWindowSeconds.
class ReloadBudget {
 public:
  static constexpr int kMaxReloads = 3;
  static constexpr int kWindowSeconds = 120;

  bool allow(gint64 now_us) {
    while (!recent_.empty() && now_us - recent_.front() > gint64{kWindowSeconds} * G_USEC_PER_SEC) recent_.pop_front();
    if (recent_.size() >= kMaxReloads) return false;
    recent_.push_back(now_us);
    return true;
  }

 private:
  std::deque<gint64> recent_;
};

struct Host {
  Host(const manifest::AppContext& app_context, const HostOptions& host_options)
      : context(app_context),
        options(host_options),
        folders(manifest::current_scope_folders(app_context.package.identifier)),
        call_context{state, services},
        opener([this] { return window; }) {}

  const manifest::AppContext& context;
  HostOptions options;
  manifest::ScopeFolders folders;

  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* web_context = nullptr;

  vardik_lib::AppState state;
  Services services;
  vardik_lib::CallContext call_context;
  vardik_lib::CommandRegistry registry;
  HostCommands host_commands;
  CallQueue queue;

  GtkWindowRegistry windows;
  std::unique_ptr<GtkWindowPort> port;
  std::unique_ptr<DialogScript> script;
  DialogHost dialogs;
  GtkUrlOpener opener;
  // Declared last but one: destroyed before the window layer goes, handing its content to
  // the clipboard manager.
  GtkClipboard clipboard;
  DesktopLauncher launcher{spawn_detached, show_items_over_dbus};

  ReloadBudget reloads;
  // The notes folder of the workspace the page opened, while the window is open.
  MainLoopNotesWatch notes_watch{[this](const std::string& script) { send_page_event(script); }};

  bool close_confirmed = false;
  bool close_asked = false;
  guint close_timeout = 0;

  CommandRouter router() {
    return CommandRouter{registry, call_context, host_commands, context.capability, "main",
                         [this](const std::string& name, const Json& args, bool ok) { on_answered(name, args, ok); }};
  }

  // The page owns the workspace path and opens a workspace with init_db.
  void on_answered(const std::string& name, const Json& args, bool ok) {
    if (!ok || name != "init_db" || window == nullptr) return;
    const auto path = args.find("workspacePath");
    if (path != args.end() && path->is_string()) notes_watch.follow(path->get<std::string>());
  }

  void send_page_event(const std::string& script) {
    if (view == nullptr || !is_page_uri(webkit_web_view_get_uri(view))) return;
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  // A close nothing can veto: close_window, or the page not answering.
  void close_now() {
    close_confirmed = true;
    if (window) gtk_window_close(window);
  }
};

// --- the command channel -------------------------------------------------------------

std::string message_text(JSCValue* value) {
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  std::string result = text ? text : "";
  // The call may hold a password: this copy goes wiped, whatever it holds.
  if (text) vardik_lib::crypto::wipe_bytes(text, result.size());
  g_free(text);
  return result;
}

gboolean on_ipc_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  Host* host = static_cast<Host*>(data);
  if (!is_page_uri(webkit_web_view_get_uri(host->view))) {
    webkit_script_message_reply_return_error_message(reply, "The command channel answers only the program's own page");
    return TRUE;
  }
  std::string message = message_text(value);
  webkit_script_message_reply_ref(reply);
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  host->queue.push([host, message = std::move(message), reply, js]() mutable {
    route_message(host->router(), message, [reply, js](const std::string& envelope) {
      // The envelope goes back as its JSON text, parsed by the page: a large answer (the
      // file tree) built as a value here and copied across costs many times the parse.
      JSCValue* answer = jsc_value_new_string(js, envelope.c_str());
      webkit_script_message_reply_return_value(reply, answer);
      g_object_unref(answer);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  });
  return TRUE;
}

// Moving the window from the page's title bar (the drag-region script).
void on_window_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  Host* host = static_cast<Host*>(data);
  if (!is_page_uri(webkit_web_view_get_uri(host->view))) return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(host->window)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return;
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(host->window, 1, x, y, gtk_get_current_event_time());
}

// The test build: the page's console goes to standard error, unbuffered, so that a test's
// log holds it in order with the program's own lines.
void on_console_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::fprintf(stderr, "vardik: page %s\n", text ? text : "");
  g_free(text);
}

// --- the host's extension commands -----------------------------------------------------

std::string text_arg(const Json& args, const char* key) {
  const auto it = args.find(key);
  return (it != args.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

void register_host_commands(Host& host) {
  register_dialog_commands(host.host_commands, host.dialogs);
  host.host_commands.add("opener", "open_url", [&host](const Json& args, Reply reply) {
    const std::string url = text_arg(args, "url");
    if (!manifest::url_in_opener_scope(host.context.capability, url)) {
      reply(vardik_lib::fail("Not allowed to open the address " + url));
      return;
    }
    if (host.script) {
      host.script->record("open-url", args);
      reply(Answer(OrderedJson(nullptr)));
      return;
    }
    const auto opened = host.opener.open_url(url);
    reply(opened ? Answer(OrderedJson(nullptr)) : Answer(vardik_lib::fail(opened.error())));
  });
  host.host_commands.add("opener", "reveal_item_in_dir", [&host](const Json& args, Reply reply) {
    const std::string path = text_arg(args, "path");
    if (host.script) {
      host.script->record("reveal-item", args);
      reply(Answer(OrderedJson(nullptr)));
      return;
    }
    if (host.services.launcher == nullptr) {
      reply(vardik_lib::fail("No file manager is available"));
      return;
    }
    const auto shown = host.services.launcher->show_item(path);
    reply(shown ? Answer(OrderedJson(nullptr)) : Answer(vardik_lib::fail(shown.error())));
  });
  host.host_commands.add("window", "toggle_maximize", [&host](const Json&, Reply reply) {
    if (host.window == nullptr) {
      reply(vardik_lib::fail("Window not found"));
      return;
    }
    if (gtk_window_is_maximized(host.window)) gtk_window_unmaximize(host.window);
    else gtk_window_maximize(host.window);
    reply(Answer(OrderedJson(nullptr)));
  });
}

// --- window and web view signals --------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Only the program's own page; about:blank inherits its origin and reaches no command.
  if (is_page_uri(uri) || g_strcmp0(uri, "about:blank") == 0) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // The test build notes the refusal, so that a test can wait for it.
  if (Host* host = static_cast<Host*>(data); host->script) {
    host->script->record("refused-navigation", {{"url", uri ? uri : ""}});
  }
  return TRUE;
}

// Diagnostics on standard error; the web view shows its own error page.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  std::fprintf(stderr, "vardik: loading %s failed: %s\n", uri ? uri : "", error ? error->message : "");
  return FALSE;
}

// A web process that ended unexpectedly takes the page with it; the window loads the page
// again, as a browser tab would (the page's unsaved edits are lost, the files are not). A
// page that keeps ending it is left alone after a few tries.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  Host* host = static_cast<Host*>(data);
  if (reason != WEBKIT_WEB_PROCESS_CRASHED && reason != WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT) {
    std::fprintf(stderr, "vardik: the web process ended on request\n");
    return;
  }
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory";
  if (!host->reloads.allow(g_get_monotonic_time())) {
    std::fprintf(stderr, "vardik: the web process ended (%s); %d times within %d s, not loading the page again\n",
                 why, ReloadBudget::kMaxReloads + 1, ReloadBudget::kWindowSeconds);
    return;
  }
  std::fprintf(stderr, "vardik: the web process ended (%s); loading the page again\n", why);
  webkit_web_view_load_uri(view, kPageUrl);
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  return answer_script_dialog(dialog, static_cast<Host*>(data)->dialogs);
}

void settle_close(Host* host, bool close) {
  if (!host->close_asked) return;
  host->close_asked = false;
  if (host->close_timeout) g_source_remove(host->close_timeout);
  host->close_timeout = 0;
  if (close) host->close_now();
}

void on_close_answer(GObject* view, GAsyncResult* result, gpointer data) {
  Host* host = static_cast<Host*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  bool kept = false;
  if (value != nullptr) {
    char* text = jsc_value_to_string(value);
    kept = g_strcmp0(text, "kept") == 0;
    g_free(text);
    g_object_unref(value);
  }
  if (error) g_error_free(error);
  settle_close(host, !kept);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  Host* host = static_cast<Host*>(data);
  if (host->close_confirmed) return FALSE;
  if (host->close_asked) return TRUE;
  host->close_asked = true;
  host->close_timeout = g_timeout_add(kCloseAnswerTimeoutMs, [](gpointer d) -> gboolean {
    Host* h = static_cast<Host*>(d);
    h->close_timeout = 0;
    std::fprintf(stderr, "vardik: the page did not answer the close within %u ms; closing\n", kCloseAnswerTimeoutMs);
    settle_close(h, true);
    return G_SOURCE_REMOVE;
  }, host);
  webkit_web_view_evaluate_javascript(host->view, kCloseRequestScript, -1, nullptr, nullptr, nullptr, on_close_answer,
                                      host);
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  Host* host = static_cast<Host*>(data);
  // Before the view goes: nothing reaches it after this.
  host->notes_watch.stop();
  host->windows.forget_main();
  host->window = nullptr;
  gtk_main_quit();
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Host*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Vardik");
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

// --- building the window --------------------------------------------------------------

void apply_icon(GtkWindow* window, const manifest::IconPixels& icon) {
  GBytes* bytes = g_bytes_new(icon.data(), icon.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, manifest::kIconSize,
                                                manifest::kIconSize, manifest::kIconSize * 4);
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(bytes);
}

void apply_background(GtkWindow* window, const manifest::Rgba& colour) {
  char css[96];
  std::snprintf(css, sizeof css, "window { background-color: #%02X%02X%02X; }", colour.red, colour.green, colour.blue);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

bool has_render_node() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (dir == nullptr) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) found = found || g_str_has_prefix(name, "renderD");
  g_dir_close(dir);
  return found;
}

void build_window(Host& host) {
  const manifest::WindowDefinition& def = host.context.window;
  host.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(host.window, def.title.c_str());
  gtk_window_set_default_size(host.window, def.width, def.height);
  gtk_window_set_position(host.window, def.centered ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_resizable(host.window, def.resizable);
  if (!def.decorations) {
    // An empty title bar that never shows: no system caption, but the resize edges stay.
    GtkWidget* titlebar = gtk_event_box_new();
    gtk_widget_set_no_show_all(titlebar, TRUE);
    gtk_window_set_titlebar(host.window, titlebar);
  }
  apply_icon(host.window, host.context.default_icon);
  apply_background(host.window, def.background);

  // The test build composites without a GPU too (see below), through Mesa's software GL. Skia's
  // GPU painting threads then run in that driver, which crashes the web process now and then
  // under load (a segfault in swrast_dri.so on the SkiaGPUWorker thread): paint on the CPU and
  // leave only the compositing to GL. Set before the web context spawns its processes, which
  // inherit it; a value the caller set is kept.
  if (host.options.automation && !has_render_node()) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  // The web processes paint into buffers of a megabyte and more, which glibc's heap keeps once
  // freed (the splash's fade alone left some 10 MB): a fixed threshold maps each on its own and
  // gives it back when freed. Inherited by the processes the web context spawns.
  g_setenv("MALLOC_MMAP_THRESHOLD_", "131072", FALSE);
  // The same in this process, whose heap was set up before main: the answers it sends the page
  // (the tree and the note list of a large workspace are megabytes of JSON) go back when freed.
  mallopt(M_MMAP_THRESHOLD, 131072);
  host.web_context = webkit_web_context_new_ephemeral();
  register_host_schemes(host.web_context, host.context, host.folders);
  if (host.options.automation) {
    webkit_web_context_set_automation_allowed(host.web_context, TRUE);
    g_signal_connect(host.web_context, "automation-started", G_CALLBACK(on_automation_started), &host);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::ipc", G_CALLBACK(on_ipc_message), &host);
  webkit_user_content_manager_register_script_message_handler(content, "vardikWindow");
  g_signal_connect(content, "script-message-received::vardikWindow", G_CALLBACK(on_window_message), &host);
  std::vector<const char*> scripts{kDragRegionScript, kLinkClickScript};
  if (host.options.automation) {
    webkit_user_content_manager_register_script_message_handler(content, "vardikConsole");
    g_signal_connect(content, "script-message-received::vardikConsole", G_CALLBACK(on_console_message), &host);
    scripts.insert(scripts.begin(), kConsoleRelayScript);
  }
  for (const char* source : scripts) {
    WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, def.developer_tools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_zoom_text_only(settings, FALSE);
  if (host.options.automation) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  // Without a GPU render node (a virtual or remote X server) the composited frames never
  // reach the screen and the window stays empty; draw without acceleration there. The test
  // build keeps compositing: its screenshots come from WebKit itself, and without
  // compositing they stall now and then.
  if (!host.options.automation && !has_render_node()) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  host.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", host.web_context,
                                           "user-content-manager", content, "settings", settings,
                                           "is-controlled-by-automation", host.options.automation ? TRUE : FALSE,
                                           nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  const GdkRGBA background{def.background.red / 255.0, def.background.green / 255.0, def.background.blue / 255.0,
                           def.background.alpha / 255.0};
  webkit_web_view_set_background_color(host.view, &background);
  g_signal_connect(host.view, "decide-policy", G_CALLBACK(on_decide_policy), &host);
  g_signal_connect(host.view, "script-dialog", G_CALLBACK(on_script_dialog), &host);
  g_signal_connect(host.view, "load-failed", G_CALLBACK(on_load_failed), &host);
  g_signal_connect(host.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &host);
  // The minimum belongs to the page's area: hints on the window would count the resize
  // border of the client-side frame as well and let the page shrink below it.
  gtk_widget_set_size_request(GTK_WIDGET(host.view), def.min_width, def.min_height);
  gtk_container_add(GTK_CONTAINER(host.window), GTK_WIDGET(host.view));

  g_signal_connect(host.window, "delete-event", G_CALLBACK(on_delete_event), &host);
  g_signal_connect(host.window, "destroy", G_CALLBACK(on_destroy), &host);

  host.port = std::make_unique<GtkWindowPort>(host.window, [&host] { host.close_now(); });
  host.windows.set_main(host.window, GTK_WIDGET(host.view), host.port.get());
}

}  // namespace

vardik_lib::Status run_gtk_host(const manifest::AppContext& context, const HostOptions& options) {
  const std::string startup_id = adopt_application_id(context.package.identifier);
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return vardik_lib::fail(std::string("cannot open display: ") + (display ? display : ""));
  }
  SingleInstance instance(context.package.identifier, startup_id);
  if (instance.handed_over()) return {};
  auto host = std::make_unique<Host>(context, options);
  if (!options.dialog_queue.empty()) host->script = std::make_unique<DialogScript>(options.dialog_queue);
  host->dialogs = DialogHost{[h = host.get()] { return h->window; }, host->script.get()};
  host->services.windows = &host->windows;
  host->services.clipboard = &host->clipboard;
  host->services.launcher = &host->launcher;
  vardik_lib::register_all_commands(host->registry);
  register_host_commands(*host);

  build_window(*host);
  instance.on_later_start([h = host.get()] {
    if (h->window) gtk_window_present(h->window);
  });
  webkit_web_view_load_uri(host->view, kPageUrl);
  gtk_widget_show_all(GTK_WIDGET(host->window));
  gtk_main();
  return {};
}

}  // namespace vardik_platform
