/*
 * Opens addresses through GTK, asking the callback for the parent window at each call.
 */
#include "platform/gtk_url_opener.h"

namespace vardik_platform {

vardik_lib::Status GtkUrlOpener::open_url(const std::string& url) {
  GError* error = nullptr;
  if (gtk_show_uri_on_window(parent_(), url.c_str(), GDK_CURRENT_TIME, &error)) return {};
  std::string text = error ? error->message : "the address could not be opened";
  // The message was copied into text above, because freeing the error frees it too.
  if (error) g_error_free(error);
  return vardik_lib::fail(text);
}

}  // namespace vardik_platform
