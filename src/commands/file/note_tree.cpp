#include "commands/file/note_tree.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "commands/file/note_bounds.h"
#include "lib/file_descriptor.h"
#include "lib/json_text.h"
#include "lib/os_error.h"
#include "lib/path_text.h"
#include "lib/real_path.h"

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

// Regular notes, folders, and links to either (or to nothing, shown as notes); special
// files and links to them are passed over, never opened.
bool is_listed(const FolderEntry& entry) {
  const OwnKind kind = entry.own_kind == OwnKind::Link ? entry.target_kind : entry.own_kind;
  if (kind == OwnKind::Folder) return true;
  return (kind == OwnKind::File || kind == OwnKind::Unknown) && is_note_name(entry.name);
}

// A link whose destination lies outside the workspace is left out: nothing may be read or
// written through it.
bool leads_inside(const NoteBounds& bounds, int dir_fd, const FolderEntry& entry) {
  if (entry.own_kind != OwnKind::Link) return true;
  auto destination = where_path_leads(path_in_open_folder(dir_fd, entry.name));
  return destination && bounds.contains(*destination);
}

// Never blocks, whatever the name has become since it was listed.
int open_folder_at(int dir_fd, const char* name) {
  return ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
}

// Writes the tree's JSON text as it walks: names and paths go straight into the answer.
class TreeWriter {
 public:
  TreeWriter(const NoteBounds& bounds, const TreeTimesHook& hook, std::string& out)
      : bounds_(bounds), hook_(hook), out_(out) {}

  // `path_` holds the folder's note path on entry and again on return.
  Status write_folder(int dir_fd) {
    // Hidden entries and files that are no notes are dropped before they cost a query.
    // Dropping them before the stable sort keeps the others' order: the order is a
    // lexicographic key, so it does not depend on which other entries take part.
    auto listed = list_folder_at(dir_fd, [](std::string_view name, OwnKind kind) {
      if (name.starts_with(".")) return false;
      return kind != OwnKind::Other && (kind != OwnKind::File || is_note_name(name));
    });
    if (!listed) return fail(listed.error());

    std::vector<Sibling> siblings;
    siblings.reserve(listed->size());
    for (FolderEntry& entry : *listed) {
      if (!is_listed(entry) || !leads_inside(bounds_, dir_fd, entry)) continue;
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

    out_ += '[';
    bool first = true;
    for (const Sibling& sibling : siblings) {
      const FolderEntry& entry = sibling.entry;
      // A link back to a folder on the current path would never end.
      if (entry.is_dir && !chain_.enter(entry.device, entry.inode)) continue;
      if (!first) out_ += ',';
      first = false;
      const std::string name = lossy_utf8(entry.name);
      const size_t parent_length = path_.size();
      if (!path_.empty()) path_ += '/';
      path_ += name;
      out_ += R"({"path":)";
      append_valid_json_string(out_, path_);
      out_ += R"(,"name":)";
      Status written;
      if (entry.is_dir) {
        append_valid_json_string(out_, name);
        out_ += R"(,"is_dir":true,"children":)";
        written = write_child(dir_fd, entry.name);
        chain_.leave();
      } else {
        append_valid_json_string(out_, without_md_endings(name));
        out_ += R"(,"is_dir":false,"children":[])";
      }
      path_.resize(parent_length);
      if (!written) return written;
      out_ += '}';
    }
    out_ += ']';
    return {};
  }

  FolderChain& chain() { return chain_; }
  std::string& path() { return path_; }

 private:
  Status write_child(int dir_fd, const std::string& name) {
    FileDescriptor child(open_folder_at(dir_fd, name.c_str()));
    if (child.get() < 0) return fail(os_error_text(errno));
    return write_folder(child.get());
  }

  const NoteBounds& bounds_;
  const TreeTimesHook& hook_;
  std::string& out_;
  FolderChain chain_;
  std::string path_;
};

NoteFile note_file_of(const nlohmann::json& node) {
  NoteFile file;
  file.path = node["path"].get<std::string>();
  file.name = node["name"].get<std::string>();
  file.is_dir = node["is_dir"].get<bool>();
  for (const auto& child : node["children"]) file.children.push_back(note_file_of(child));
  return file;
}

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

Status append_file_tree_json(const std::filesystem::path& base, const std::filesystem::path& folder,
                             std::string& out, const TreeTimesHook& times_hook) {
  FileDescriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
  if (root.get() < 0) return fail(os_error_text(errno));
  // The notes folder lies in its workspace.
  const NoteBounds bounds(base.parent_path());
  TreeWriter writer(bounds, times_hook, out);
  if (auto entered = writer.chain().enter_root(root.get()); !entered) return fail(entered.error());
  // Lexically: the path must name the folder through the links it was reached by.
  if (folder != base) writer.path() = path_text(folder.lexically_relative(base));
  return writer.write_folder(root.get());
}

Status append_file_tree_json(const std::string& workspace, std::string& out) {
  const std::filesystem::path notes = std::filesystem::path(workspace) / "notes";
  if (!path_present(notes)) {
    out += "[]";
    return {};
  }
  return append_file_tree_json(notes, notes, out);
}

Result<std::vector<NoteFile>> build_file_tree(const std::filesystem::path& base, const std::filesystem::path& folder,
                                              const TreeTimesHook& times_hook) {
  std::string text;
  if (auto written = append_file_tree_json(base, folder, text, times_hook); !written) return fail(written.error());
  return note_files_of(text);
}

Result<std::vector<NoteFile>> get_file_tree(const std::string& workspace) {
  std::string text;
  if (auto written = append_file_tree_json(workspace, text); !written) return fail(written.error());
  return note_files_of(text);
}

std::vector<NoteFile> note_files_of(std::string_view tree_json) {
  std::vector<NoteFile> nodes;
  for (const auto& node : nlohmann::json::parse(tree_json)) nodes.push_back(note_file_of(node));
  return nodes;
}

nlohmann::ordered_json note_tree_json(const std::vector<NoteFile>& nodes) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const NoteFile& node : nodes) append_json(array, node);
  return array;
}

}  // namespace vardik_lib::commands::file
