#pragma once
// Answering one request of the web view under the page scheme from the embedded store.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "lib/manifest/content_policy.h"
#include "lib/manifest/embedded_assets.h"
#include "lib/result.h"

namespace vardik_lib::manifest {

// Marker text the build may put into the shell; each occurrence becomes a fresh nonce.
inline constexpr std::string_view kScriptNoncePlaceholder = "__VARDIK_SCRIPT_NONCE__";

struct PageResponse {
  std::string key;           // the stored file that answered
  std::string mime_type;
  std::string body;
  std::string content_security_policy;  // HTML only; empty otherwise
};

// Percent-decodes as UTF-8 with invalid sequences replaced (never rejected).
std::string percent_decode_lossy(std::string_view text);

// Step 1 and 2 of serving: the keys tried for a request path, in order.
std::vector<std::string> candidate_keys(std::string_view request_path);

// "text/html", "text/javascript", ...; by the key's extension.
std::string mime_type_for(std::string_view key);

using NonceSource = std::function<uint64_t()>;
uint64_t random_nonce();  // the system's random source

Result<std::string> decompress_brotli(std::span<const uint8_t> compressed);

// A miss of every candidate, or a file that fails to decompress, fails the request.
Result<PageResponse> serve_page_request(const EmbeddedAssets& assets, const ContentPolicy& policy,
                                        std::string_view request_path, const NonceSource& nonce = random_nonce);

}  // namespace vardik_lib::manifest
