/*
 * Answers a page request from the embedded store. The path becomes a short list of keys, the first
 * one stored is decompressed, and its key, not the request, sets the MIME type. For HTML, nonces
 * are written into the body and the same values, followed by the script hashes, go into the
 * policy, so body and header must be sent together.
 */
#include "lib/manifest/page_request.h"

#include <brotli/decode.h>
#include <sys/random.h>

#include <array>
#include <random>

#include "lib/path_text.h"
#include "lib/percent_text.h"

namespace vardik_lib::manifest {
namespace {

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) { return lossy_utf8(percent_decode(text)); }

// One trailing slash is dropped before decoding and one leading slash after it. "/notes/" gives
// "/notes", "/notes.html", "/notes/index.html" and "/index.html"; "/" gives "/index.html" first.
// The last key makes an unknown path answer with the main page.
std::vector<std::string> candidate_keys(std::string_view request_path) {
  std::string_view raw = request_path;
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode_lossy(raw);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  return {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
}

std::string mime_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  }};
  // The order of the table does not matter: each extension includes its dot, so "a.mjs" does not
  // end with ".js". The comparison is case-sensitive.
  for (const auto& [extension, type] : kTypes) {
    if (ends_with(key, extension)) return std::string(type);
  }
  return "application/octet-stream";
}

uint64_t random_nonce() {
  uint64_t value = 0;
  if (::getrandom(&value, sizeof value, 0) == static_cast<ssize_t>(sizeof value)) return value;
  // getrandom only fails before the kernel's pool is ready; fall back to the library's device.
  std::random_device device;
  // The first half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return (static_cast<uint64_t>(device()) << 32) | device();
}

Result<std::string> decompress_brotli(std::span<const uint8_t> compressed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return fail("Brotli decoder could not be created");
  std::string out;
  const uint8_t* next_in = compressed.data();
  size_t available_in = compressed.size();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::array<uint8_t, 65536> buffer;
  // The whole input is supplied at once, so the loop repeats only while the 64 KiB buffer fills
  // up. A request for more input ends it and means the stream was cut short.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t* next_out = buffer.data();
    size_t available_out = buffer.size();
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
  }
  // The code is read here because the state is gone after the next call.
  const BrotliDecoderErrorCode code = BrotliDecoderGetErrorCode(state);
  BrotliDecoderDestroyInstance(state);
  // Success with input left over also fails: the data must be exactly one stream.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) {
    if (result == BROTLI_DECODER_RESULT_ERROR) return fail(BrotliDecoderErrorString(code));
    return fail("truncated or trailing Brotli data");
  }
  return out;
}

Result<PageResponse> serve_page_request(const EmbeddedAssets& assets, const ContentPolicy& policy,
                                        std::string_view request_path, const NonceSource& nonce) {
  const EmbeddedFile* file = nullptr;
  for (const std::string& key : candidate_keys(request_path)) {
    if ((file = find_embedded_file(assets, key))) break;
  }
  // Reached only when the store lacks "/index.html" as well, as that is the last candidate.
  if (file == nullptr) return fail("Asset not found: " + std::string(request_path));
  auto body = decompress_brotli(file->compressed);
  if (!body) return fail("Asset " + std::string(file->key) + " could not be decompressed: " + body.error());

  PageResponse response{std::string(file->key), mime_type_for(file->key), std::move(*body), {}};
  if (!ends_with(file->key, ".html")) return response;

  PolicyAdditions additions;
  for (size_t at = response.body.find(kScriptNoncePlaceholder); at != std::string::npos;
       at = response.body.find(kScriptNoncePlaceholder, at)) {
    // Each placeholder gets its own number, written in decimal in both the body and the policy; a
    // difference would make the browser refuse the script.
    const std::string value = std::to_string(nonce());
    response.body.replace(at, kScriptNoncePlaceholder.size(), value);
    additions.script_sources.push_back("'nonce-" + value + "'");
    // The search continues behind the inserted digits, so they are not scanned again.
    at += value.size();
  }
  for (std::string_view hash : assets.script_hashes) additions.script_sources.emplace_back(hash);
  response.content_security_policy = policy_text(complete_policy(policy, additions));
  return response;
}

}  // namespace vardik_lib::manifest
