// The reference of the start-up benchmark: one 1200x800 GTK window holding one WebKit web
// view on a small static page, nothing else. The page reports the wall-clock time of the
// first frame after its load event (two animation-frame turns later, the same signal the
// benchmark takes from the program's page) and this prints it as "painted <ms since epoch>".
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr const char* kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Bare window</title>
<style>body { font: 15px sans-serif; margin: 32px; color: #223; background: #f8fbfa; }</style></head>
<body><h1>Bare window</h1><p>A static page in a plain web view.</p>
<script>
addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() =>
  webkit.messageHandlers.bench.postMessage(String(Date.now())))));
</script></body></html>)";

void on_painted(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  char* stamp = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::printf("painted %s\n", stamp);
  std::fflush(stdout);
  g_free(stamp);
}

}  // namespace

int main(int argc, char** argv) {
  // Painted as the measured test build paints without a GPU render node: on the CPU, composited
  // through GL.
  bool render_node = false;
  if (GDir* dir = g_dir_open("/dev/dri", 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) render_node = render_node || g_str_has_prefix(name, "renderD");
    g_dir_close(dir);
  }
  if (!render_node) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_painted), nullptr);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  g_object_unref(content);

  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
