#include "lib/manifest/content_policy.h"

#include <algorithm>

namespace vardik_lib::manifest {

ContentPolicy base_content_policy() {
  return {
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      // The local-file scheme as a scheme and as its host; this host has no http form of it.
      {"img-src", {"'self'", "data:", "blob:", "asset:", kAssetOrigin}},
      {"font-src", {"'self'", "data:"}},
      // Commands travel over a script message handler, which needs no connect source of its
      // own; the loopback host stays open for a local development server.
      {"connect-src", {"'self'", "ipc:", "http://127.0.0.1:*", "ws://127.0.0.1:*"}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'none'"}},
      {"frame-ancestors", {"'none'"}},
  };
}

std::string policy_text(const ContentPolicy& policy) {
  std::string text;
  for (const PolicyDirective& directive : policy) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const std::string& source : directive.sources) text += " " + source;
  }
  return text;
}

ContentPolicy complete_policy(ContentPolicy policy, const PolicyAdditions& additions) {
  if (additions.script_sources.empty()) return policy;
  for (PolicyDirective& directive : policy) {
    if (directive.name != "script-src") continue;
    if (std::find(directive.sources.begin(), directive.sources.end(), "'self'") == directive.sources.end()) {
      directive.sources.insert(directive.sources.begin(), "'self'");
    }
    directive.sources.insert(directive.sources.end(), additions.script_sources.begin(),
                             additions.script_sources.end());
  }
  return policy;
}

}  // namespace vardik_lib::manifest
