/*
 * Answers `app` requests from the embedded assets and `asset` requests from local files. Both
 * handlers refuse a host other than localhost, let the manifest library resolve the path, then end
 * the request once, through either `finish_error` or `finish_stream`. The registered `data`
 * pointers are the only state, and the handlers only read them. Each handler releases its own
 * references after finishing, as the response holds what it still needs.
 */
#include "platform/wk_schemes.h"

#include <libsoup/soup.h>
#include <sys/stat.h>

#include <string>

#include "lib/ascii_text.h"
#include "lib/manifest/page_request.h"

namespace vardik_platform {
namespace {

using namespace vardik_lib::manifest;

// Every failure carries the same code, G_IO_ERROR_NOT_FOUND, so only the message tells them apart.
// The request does not take the error over, hence the free.
void finish_error(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The type travels both as the response's type and as a header.
void finish_stream(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length, const std::string& mime,
                   const std::string& policy) {
  // The response takes its own reference to the stream, so the caller still releases the one it
  // holds.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  // This call takes ownership of `headers`, so they are not released here; doing so would free
  // them twice.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

bool host_is_localhost(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  if (parsed == nullptr) return false;
  const char* host = g_uri_get_host(parsed);
  const bool local = host != nullptr && std::string(host) == "localhost";
  g_uri_unref(parsed);
  return local;
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* context = static_cast<const AppContext*>(data);
  if (!host_is_localhost(request)) {
    finish_error(request, "Unknown host");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto page = serve_page_request(context->assets, context->content_policy, path ? path : "/");
  if (!page) {
    finish_error(request, page.error());
    return;
  }
  // g_bytes_new copies the body. The stream may be read after this function has returned and
  // `page` is gone.
  GBytes* bytes = g_bytes_new(page->body.data(), page->body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  finish_stream(request, stream, static_cast<gint64>(page->body.size()), page->mime_type,
                page->content_security_policy);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Matching is done on the lower-cased path, so `Photo.BMP` gives `image/bmp`. The two types here
// are decided before the shared table is asked.
std::string asset_mime_type(const std::string& path) {
  const std::string lower = vardik_lib::ascii_lower(path);
  if (lower.ends_with(".bmp")) return "image/bmp";
  if (lower.ends_with(".avif")) return "image/avif";
  return mime_type_for(lower);
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* folders = static_cast<const ScopeFolders*>(data);
  if (!host_is_localhost(request)) {
    finish_error(request, "Unknown host");
    return;
  }
  // The path is still percent-encoded here: "/" + encodeURIComponent(absolute path).
  const char* raw = webkit_uri_scheme_request_get_path(request);
  std::string_view encoded = raw ? raw : "";
  // Only the separator goes: `/%2Fhome%2Fme%2Fa.png` becomes `%2Fhome%2Fme%2Fa.png`, whose encoded
  // first slash keeps the path absolute.
  if (encoded.starts_with('/')) encoded.remove_prefix(1);
  auto path = resolve_asset_path(encoded, *folders);
  if (!path) {
    finish_error(request, path.error());
    return;
  }
  GFile* file = g_file_new_for_path(path->c_str());
  GError* error = nullptr;
  GFileInputStream* stream = g_file_read(file, nullptr, &error);
  g_object_unref(file);
  if (stream == nullptr) {
    finish_error(request, error ? error->message : "unreadable");
    if (error) g_error_free(error);
    return;
  }
  // -1 stands both for a failed stat and for anything but a regular file. An empty file has length
  // 0 and is served.
  struct stat info {};
  const gint64 length = ::stat(path->c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
  if (length < 0) {
    g_object_unref(stream);
    finish_error(request, "Not a file");
    return;
  }
  finish_stream(request, G_INPUT_STREAM(stream), length, asset_mime_type(path->string()), {});
  g_object_unref(stream);
}

}  // namespace

void register_host_schemes(WebKitWebContext* web_context, const AppContext& context, const ScopeFolders& folders) {
  // The const_cast only satisfies the gpointer parameter; the handler casts back to const. No
  // destroy function is given, so the web context never frees the object.
  webkit_web_context_register_uri_scheme(web_context, "app", on_page_request, const_cast<AppContext*>(&context),
                                         nullptr);
  webkit_web_context_register_uri_scheme(web_context, "asset", on_asset_request, const_cast<ScopeFolders*>(&folders),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  for (const char* scheme : {"app", "asset"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

}  // namespace vardik_platform
