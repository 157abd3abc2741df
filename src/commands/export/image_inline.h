#pragma once
// Local images of the editor HTML carried inside the exported HTML as base64 data URLs.
#include <string>
#include <string_view>

#include "lib/result.h"

namespace vardik_lib::commands::export_ {

// Rewrites the src of every <img ... src="..."> that names a readable file inside the
// workspace; data URLs, remote images and everything unreadable stay as they are.
Result<std::string> process_images_in_html(std::string_view html, std::string_view workspace);

}  // namespace vardik_lib::commands::export_
