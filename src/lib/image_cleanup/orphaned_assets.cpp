/*
 * Lists the image files in the workspace's images folder that no note refers to, each as a freshly
 * built asset record. It collects the references from the notes folder first, then lists the
 * images, drops entries that are not regular files inside the workspace, and keeps those whose
 * reference is not in the set. Nothing is deleted or stored here. Errors end the call instead of
 * shortening the list, because a missed reference would make a used image look orphaned.
 */
#include "lib/image_cleanup/orphaned_assets.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "assets/image_names.h"
#include "lib/ascii_text.h"
#include "assets/image_references.h"
#include "commands/file/folder_walk.h"
#include "commands/file/note_bounds.h"
#include "lib/backup/uuid_v4.h"
#include "lib/os_error.h"
#include "lib/path_text.h"
#include "lib/real_path.h"
#include "lib/time_text.h"

namespace vardik_lib::image_cleanup_commands {
namespace {

namespace fs = std::filesystem;
using commands::file::FolderEntry;
using commands::file::OwnKind;

// Splits nanoseconds into whole seconds and a rest: 1'500'000'000 becomes 1 s and 500'000'000 ns.
timespec from_ns(int64_t ns) { return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)}; }

timespec from_statx(const struct statx_timestamp& t) { return timespec{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)}; }

struct FileFacts {
  bool regular = false;
  int64_t size = 0;
  timespec created{};
};

// What the entry leads to. The listing already knows a plain file; a link is asked again,
// unless it leads outside the workspace: that is no image of it.
Result<FileFacts> facts_of(const commands::file::NoteBounds& bounds, const FolderEntry& entry) {
  if (entry.own_kind == OwnKind::File) {
    return FileFacts{true, static_cast<int64_t>(entry.size), from_ns(entry.created_ns)};
  }
  // Folders and other kinds come back with regular false, which the caller skips without an error.
  if (entry.own_kind != OwnKind::Link) return FileFacts{};
  auto destination = where_path_leads(entry.path);
  if (!destination) return fail(destination.error());
  // Tested before statx, so nothing outside the workspace is queried for its size or dates.
  if (!bounds.contains(*destination)) return FileFacts{};
  struct statx info {};
  // Flags of 0 make statx follow the link, so kind, size and times are those of the target.
  if (::statx(AT_FDCWD, entry.path.c_str(), 0, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &info) != 0) {
    // A dangling link is no file; anything else is a failure to read what is there.
    if (errno == ENOENT) return FileFacts{};
    return fail(os_error_text(errno));
  }
  if (!S_ISREG(info.stx_mode)) return FileFacts{};
  // Not every file system records a birth time. The mask tells whether it was filled in; the
  // modification time stands in otherwise.
  const timespec created = (info.stx_mask & STATX_BTIME) ? from_statx(info.stx_btime) : from_statx(info.stx_mtime);
  return FileFacts{true, static_cast<int64_t>(info.stx_size), created};
}

}  // namespace

Result<std::vector<assets::Asset>> get_orphaned_assets(const std::string& workspace) {
  const fs::path root(workspace);
  const fs::path images = root / "images";
  // Without an images folder there can be no orphans, so the notes are not scanned at all.
  if (!path_present(images)) return std::vector<assets::Asset>{};

  auto markdown = Regex::compile(kMarkdownImagePattern);
  if (!markdown) return fail(markdown.error());
  auto html = Regex::compile(kHtmlImagePattern);
  if (!html) return fail(html.error());

  ImageReferenceSet references;
  // With no notes folder the set stays empty, and every image found counts as orphaned.
  if (const fs::path notes = root / "notes"; path_present(notes)) {
    const ImageSourceReader reader(root);
    // A partly filled set must not be used: images named only in the unread notes would be
    // reported as orphans.
    if (auto scanned = collect_referenced_images(notes, *markdown, *html, reader, references); !scanned) {
      return fail(scanned.error());
    }
  }

  // Filters by extension alone, lower-cased before the test, and ignores the entry's kind. A
  // folder with an image-like name therefore gets through and is dropped later by facts_of.
  const auto wanted = [](std::string_view name, OwnKind) {
    return assets::is_image_extension(ascii_lower(assets::file_extension(name)));
  };
  auto entries = commands::file::list_folder(images, wanted);
  if (!entries) return fail(entries.error());

  const commands::file::NoteBounds bounds(root);
  std::vector<assets::Asset> orphans;
  for (const FolderEntry& entry : *entries) {
    auto facts = facts_of(bounds, entry);
    if (!facts) return fail(facts.error());
    if (!facts->regular) continue;
    const std::string name = path_text(entry.name);
    // The raw bytes too: a percent-encoded reference may name a file whose name is not UTF-8.
    if (references.contains("images/" + name) || references.contains("images/" + entry.name)) continue;
    assets::Asset asset;
    // Made anew on each call, so the same file gets another id next time. The deletion functions
    // work with the relative path, not with this id.
    asset.id = backup_commands::uuid_v4();
    asset.ext = ascii_lower(assets::file_extension(entry.name));
    // Relative to the workspace and under images/, the form resolve_asset_path expects.
    asset.storage_path = "images/" + name;
    asset.original_name = name;
    asset.size_bytes = facts->size;
    asset.created_at = rfc3339_utc(facts->created);
    // The time of this scan, not the file's modification time.
    asset.updated_at = rfc3339_utc_now();
    asset.status = "active";
    orphans.push_back(std::move(asset));
  }
  return orphans;
}

}  // namespace vardik_lib::image_cleanup_commands
