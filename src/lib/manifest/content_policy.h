#pragma once
// The page's content-security policy: nine directives in a fixed order, completed per
// HTML response with the script nonces and the script hashes of the embedded page.
#include <string>
#include <vector>

namespace vardik_lib::manifest {

struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
};

using ContentPolicy = std::vector<PolicyDirective>;

// The page scheme and the local-file scheme of this host.
inline constexpr const char* kPageOrigin = "app://localhost";
inline constexpr const char* kAssetOrigin = "asset://localhost";

ContentPolicy base_content_policy();

// "name src src; name src" with no trailing separator.
std::string policy_text(const ContentPolicy& policy);

// What one response adds. Styles gain nothing on purpose: a nonce next to 'unsafe-inline'
// makes the browser drop 'unsafe-inline', and every inline style attribute would stop applying.
struct PolicyAdditions {
  std::vector<std::string> script_sources;  // "'nonce-N'" entries, then the hashes
};

// A directive that gains a source also gets 'self' when it lacks it; one that gains
// nothing stays as it was.
ContentPolicy complete_policy(ContentPolicy policy, const PolicyAdditions& additions);

}  // namespace vardik_lib::manifest
