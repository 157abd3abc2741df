#include "commands/file/note_tree.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "lib/os_error.h"
#include "lib/path_text.h"

namespace vardik_lib::commands::file {
namespace {

bool is_note_name(std::string_view name) { return name.ends_with(".md"); }

std::string_view without_md_endings(std::string_view name) {
  while (name.ends_with(".md")) name.remove_suffix(3);
  return name;
}

struct Sibling {
  FolderEntry entry;
  TreeEntry order;
};

// The lower-cased name only decides between entries of equal kind and time; it is the
// dearest part of the key, so only those entries get one.
void fill_names_of_ties(std::vector<Sibling>& siblings) {
  const auto time_key = [](const TreeEntry& e) {
    return std::make_pair(e.own_folder, e.own_folder ? e.created_ns : e.modified_ns);
  };
  std::vector<std::pair<std::pair<bool, int64_t>, size_t>> keys;
  keys.reserve(siblings.size());
  for (size_t i = 0; i < siblings.size(); ++i) keys.emplace_back(time_key(siblings[i].order), i);
  std::sort(keys.begin(), keys.end());
  for (size_t i = 0; i < keys.size(); ++i) {
    const bool tied = (i > 0 && keys[i - 1].first == keys[i].first) ||
                      (i + 1 < keys.size() && keys[i + 1].first == keys[i].first);
    if (tied) {
      Sibling& sibling = siblings[keys[i].second];
      sibling.order.lower_name = unicode_lower(lossy_utf8(sibling.entry.name));
    }
  }
}

class TreeBuilder {
 public:
  explicit TreeBuilder(const TreeTimesHook& hook) : hook_(hook) {}

  Result<std::vector<NoteFile>> build(const std::filesystem::path& folder, const std::string& prefix) {
    // Hidden entries and files that are no notes are dropped before they cost a query.
    // Dropping them before the stable sort keeps the others' order: the order is a
    // lexicographic key, so it does not depend on which other entries take part.
    auto listed = list_folder(folder, [](std::string_view name, OwnKind kind) {
      if (name.starts_with(".")) return false;
      return kind != OwnKind::File && kind != OwnKind::Other ? true : is_note_name(name);
    });
    if (!listed) return fail(listed.error());

    std::vector<Sibling> siblings;
    siblings.reserve(listed->size());
    for (FolderEntry& entry : *listed) {
      if (!entry.is_dir && !is_note_name(entry.name)) continue;  // a link to something else
      TreeEntry order;
      order.own_folder = entry.own_kind == OwnKind::Folder;
      order.created_ns = entry.created_ns;
      order.modified_ns = entry.modified_ns;
      if (hook_) hook_(entry, order);
      siblings.push_back({std::move(entry), std::move(order)});
    }
    fill_names_of_ties(siblings);
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const Sibling& a, const Sibling& b) { return compare_tree_entries(a.order, b.order); });

    std::vector<NoteFile> nodes;
    nodes.reserve(siblings.size());
    for (const Sibling& sibling : siblings) {
      const FolderEntry& entry = sibling.entry;
      const std::string name = lossy_utf8(entry.name);
      NoteFile node;
      node.path = prefix.empty() ? name : prefix + "/" + name;
      if (entry.is_dir) {
        // A link back to a folder on the current path would never end.
        if (!chain_.enter(entry.device, entry.inode)) continue;
        auto children = build(entry.path, node.path);
        chain_.leave();
        if (!children) return fail(children.error());
        node.name = name;
        node.is_dir = true;
        node.children = std::move(*children);
      } else {
        node.name = std::string(without_md_endings(name));
      }
      nodes.push_back(std::move(node));
    }
    return nodes;
  }

  FolderChain& chain() { return chain_; }

 private:
  const TreeTimesHook& hook_;
  FolderChain chain_;
};

void append_json(nlohmann::ordered_json& array, const NoteFile& node) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["path"] = node.path;
  object["name"] = node.name;
  object["is_dir"] = node.is_dir;
  object["children"] = note_tree_json(node.children);
  array.push_back(std::move(object));
}

}  // namespace

bool compare_tree_entries(const TreeEntry& a, const TreeEntry& b) {
  if (a.delivered != b.delivered) return a.delivered;
  if (!a.delivered) return false;
  if (a.own_folder != b.own_folder) return a.own_folder;
  const int64_t time_a = a.own_folder ? a.created_ns : a.modified_ns;
  const int64_t time_b = b.own_folder ? b.created_ns : b.modified_ns;
  if (time_a != time_b) return time_a < time_b;
  // std::string compares as unsigned bytes, which is UTF-8 code point order.
  return a.lower_name < b.lower_name;
}

std::string unicode_lower(std::string_view utf8) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  text.toLower(icu::Locale::getRoot());
  std::string lower;
  text.toUTF8String(lower);
  return lower;
}

Result<std::vector<NoteFile>> build_file_tree(const std::filesystem::path& base, const std::filesystem::path& folder,
                                              const TreeTimesHook& times_hook) {
  TreeBuilder builder(times_hook);
  if (auto entered = builder.chain().enter_root(folder); !entered) return fail(entered.error());
  std::string prefix;
  // Lexically: the path must name the folder through the links it was reached by.
  if (folder != base) prefix = path_text(folder.lexically_relative(base));
  return builder.build(folder, prefix);
}

Result<std::vector<NoteFile>> get_file_tree(const std::string& workspace) {
  const std::filesystem::path notes = std::filesystem::path(workspace) / "notes";
  if (!path_present(notes)) return std::vector<NoteFile>{};
  return build_file_tree(notes, notes);
}

nlohmann::ordered_json note_tree_json(const std::vector<NoteFile>& nodes) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const NoteFile& node : nodes) append_json(array, node);
  return array;
}

}  // namespace vardik_lib::commands::file
