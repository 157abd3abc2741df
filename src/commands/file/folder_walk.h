#pragma once
// Listing and walking folders of the workspace. Links are followed, so every walk keeps
// the folders on its current path (device and inode) and never enters one of them again:
// a link back to an ancestor cannot make a walk endless.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/result.h"

namespace vardik_lib::commands::file {

// An entry's own type as listed, links not followed.
enum class OwnKind { Folder, File, Link, Other, Unknown };

struct FolderEntry {
  std::filesystem::path path;  // folder + name (empty from list_folder_at)
  std::string name;            // the file name's bytes
  OwnKind own_kind = OwnKind::Unknown;
  OwnKind target_kind = OwnKind::Unknown;  // following links; Unknown for a dangling link
  bool is_dir = false;         // following links; a dangling link is no folder
  int64_t created_ns = 0;      // birth time where the file system keeps one, else modification time
  int64_t modified_ns = 0;
  uint64_t size = 0;           // following links
  dev_t device = 0;            // of what the entry leads to
  ino_t inode = 0;
};

// Decides from the name and own type alone whether an entry is wanted; entries turned
// away cost no further query. An Unknown type means the listing did not say.
using EntryFilter = std::function<bool(std::string_view name, OwnKind own_kind)>;

// The folder's entries in the order the system lists them ("." and ".." left out),
// each queried once (twice for a link). Fails with the system's text when the folder
// or a wanted entry cannot be read.
Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder, const EntryFilter& keep = {});

// The same from an open folder (left open), without the entries' paths.
Result<std::vector<FolderEntry>> list_folder_at(int dir_fd, const EntryFilter& keep = {});

// The folders on a walk's current path, by device and inode.
class FolderChain {
 public:
  // False (and nothing recorded) when the folder is already on the path.
  bool enter(dev_t device, ino_t inode);
  void leave() { chain_.pop_back(); }
  // Records the walk's root; fails with the system's text when it cannot be queried.
  Status enter_root(const std::filesystem::path& root);
  Status enter_root(int root_fd);

 private:
  std::vector<std::pair<dev_t, ino_t>> chain_;
};

// Depth first, entries in listing order. For a folder the visitor answers whether to
// descend into it; a folder already on the current path is neither visited nor entered.
// The first failure (listing or visitor) ends the walk and is answered.
using WalkVisitor = std::function<Result<bool>(const FolderEntry& entry)>;
Status walk_folder(const std::filesystem::path& root, const WalkVisitor& visit, const EntryFilter& keep = {});

}  // namespace vardik_lib::commands::file
