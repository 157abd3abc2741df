/*
 * Offers the image clean-up to the dispatcher as four commands: listing the orphans, deleting one
 * asset by id, deleting a list of paths, and an index rebuild that answers null without doing
 * anything. The first three take their texts from the arguments, call the clean-up function and
 * turn a failed result into an error answer.
 */
#include "lib/image_cleanup/register.h"

#include "assets/asset.h"
#include "lib/image_cleanup/asset_deletion.h"
#include "lib/image_cleanup/orphaned_assets.h"
#include "lib/null_answer.h"

namespace vardik_lib::image_cleanup_commands {

void register_commands(CommandRegistry& registry) {
  registry.add("get_orphaned_assets", [](const CommandArgs& a) -> Answer {
    auto orphans = get_orphaned_assets(a.text("workspacePath"));
    if (!orphans) return fail(orphans.error());
    // Started as an array so that a workspace without orphans answers [] and not null.
    OrderedJson list = OrderedJson::array();
    for (const assets::Asset& asset : *orphans) list.push_back(assets::asset_json(asset));
    return list;
  });
  registry.add("delete_asset_by_id", [](const CommandArgs& a) -> Answer {
    return null_or_error(delete_asset_by_id(a.text("assetId"), a.text("workspacePath")));
  });
  registry.add("delete_orphaned_assets", [](const CommandArgs& a) -> Answer {
    auto deleted = delete_orphaned_assets(a.text("workspacePath"), a.text_list("assetPaths"));
    if (!deleted) return fail(deleted.error());
    return OrderedJson(*deleted);
  });
  // The clean-up keeps no index of images; the listing reads the files every time.
  registry.add("rebuild_image_index", [](const CommandArgs&) -> Answer { return OrderedJson(nullptr); });
}

}  // namespace vardik_lib::image_cleanup_commands
