/*
 * Collects the image references made by the notes below a folder into a set the caller owns. The
 * scan walks the folders, reads each note as UTF-8 and runs a Markdown and an HTML pattern over
 * it. What they find goes to the source reader, which tries several readings of each address (with
 * and without title, query, percent escapes or entities) and adds those that prove to be image
 * references. Absolute paths into the images folder are rewritten to the same prefixed form. The
 * first error ends the scan, and what was added before it stays in the set.
 */
#include "assets/image_references.h"

#include <sys/stat.h>

#include <array>
#include <optional>

#include "commands/file/folder_walk.h"
#include "commands/file/note_bounds.h"
#include "commands/file/whole_file.h"
#include "lib/image_address.h"
#include "lib/ascii_text.h"
#include "lib/path_text.h"
#include "lib/percent_text.h"
#include "lib/real_path.h"

namespace vardik_lib {
namespace {

namespace fs = std::filesystem;
using commands::file::FolderChain;
using commands::file::FolderEntry;
using commands::file::NoteBounds;
using commands::file::OwnKind;
using commands::file::ReadFailure;

using image_address::kReferencePrefix;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

void append_utf8(std::string& out, unsigned long code) {
  // Zero, surrogates and values past the Unicode range have no valid encoding here and become
  // U+FFFD. As an example of the split below, 0xE9 gives the two bytes 0xC3 0xA9.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The character references an attribute value may carry: the named ones of markup
// syntax and every numeric one.
std::string decode_entities(std::string_view text) {
  // The names include the semicolon and match by exact case, so "&amp" without one stays as
  // written.
  static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed = {
      {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const std::string_view rest = text.substr(i + 1);
    bool done = false;
    for (const auto& [name, value] : kNamed) {
      if (rest.starts_with(name)) {
        out += value;
        // This stops on the semicolon, and the loop's ++i steps past it. Output is not scanned
        // again: "&amp;lt;" gives "&lt;", not "<".
        i += name.size();
        done = true;
        break;
      }
    }
    if (done) continue;
    if (rest.starts_with("#")) {
      const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
      size_t k = hex ? 2 : 1;
      unsigned long code = 0;
      size_t digits = 0;
      // Eight digits at most keep the value within 32 bits, even in hex. With a ninth digit the
      // semicolon test below fails and the text stays as written.
      while (k < rest.size() && digits < 8) {
        const int v = hex ? hex_digit_value(rest[k]) : (rest[k] >= '0' && rest[k] <= '9' ? rest[k] - '0' : -1);
        if (v < 0) break;
        code = code * (hex ? 16 : 10) + static_cast<unsigned long>(v);
        ++k;
        ++digits;
      }
      if (digits > 0 && k < rest.size() && rest[k] == ';') {
        append_utf8(out, code);
        // For "&#65;" k is 3, so i moves by 4 onto the semicolon and the loop goes on after it.
        i += k + 1;
        continue;
      }
    }
    out += '&';
  }
  return out;
}

// Every quoted value of an attribute named src (any case) inside one tag.
template <class Add>
void each_src_value(std::string_view tag, Add add) {
  for (size_t at = 0; at + 3 <= tag.size(); ++at) {
    // Any hit not followed by "=" and a quote is passed over, so srcset is not taken for src.
    if (!starts_with_caseless(tag.substr(at), "src")) continue;
    size_t k = at + 3;
    while (k < tag.size() && is_space(tag[k])) ++k;
    if (k >= tag.size() || tag[k] != '=') continue;
    ++k;
    while (k < tag.size() && is_space(tag[k])) ++k;
    if (k >= tag.size() || (tag[k] != '"' && tag[k] != '\'')) continue;
    const char quote = tag[k];
    const size_t close = tag.find(quote, k + 1);
    if (close == std::string_view::npos) return;
    add(tag.substr(k + 1, close - k - 1));
    // Continuing from the closing quote keeps a "src=" inside the value from being read as another
    // attribute.
    at = close;
  }
}

// The path of `path` below `base`, when it lies strictly inside it.
std::optional<std::string> inside(const fs::path& path, const fs::path& base) {
  if (base.empty()) return std::nullopt;
  // The comparison works on the text of the paths alone, so callers pass normalized ones. Below
  // /w/images, /w/images/a/b.png gives "a/b.png", while /w/images2/b.png gives "../images2/b.png"
  // and is refused.
  const fs::path relative = path.lexically_relative(base);
  if (relative.empty() || relative == ".") return std::nullopt;
  const auto first = *relative.begin();
  if (first == ".." || first == ".") return std::nullopt;
  return relative.generic_string();
}

std::string with_path(const std::string& error, const fs::path& path) {
  return error + " (" + path_text(path) + ")";
}

// A note's bytes; nothing for a file that is gone (a dangling link holds no text), is not a
// regular file (a pipe must not stall the scan) or lies outside, as it is when opened: the
// file listed is known to be inside, only one that took its place since is looked up.
Result<std::optional<std::string>> read_note_bytes(const NoteBounds& bounds, const FolderEntry& entry) {
  const fs::path& path = entry.path;
  const auto missing = [&](const commands::file::ReadError& error) -> Result<std::optional<std::string>> {
    if (error.kind == ReadFailure::Missing || error.kind == ReadFailure::NotRegular) return std::nullopt;
    return fail(with_path(error.text, path));
  };
  auto fd = commands::file::open_without_blocking(path);
  if (!fd) return missing(fd.error());
  struct stat info {};
  // The check uses the open descriptor, not the name, so the file judged is the very one read
  // below. The same device and inode mean it is still the listed file, and the path lookup is
  // saved.
  if (::fstat(fd->get(), &info) != 0 || info.st_dev != entry.device || info.st_ino != entry.inode) {
    const fs::path real = real_path_or_empty(commands::file::path_in_open_folder(fd->get(), {}));
    if (real.empty() || !bounds.contains(real)) return std::nullopt;
  }
  auto bytes = commands::file::read_opened_file(*fd, path);
  if (!bytes) return missing(bytes.error());
  return std::optional<std::string>(std::move(*bytes));
}

// The match is case-sensitive and needs a name before the dot: "a.md" is a note, "a.MD" and ".md"
// are not.
bool is_note_name(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "md";
}

// The state of one scan, filled by position in collect_referenced_images, so the field order
// matters there. The patterns, the reader and the set are held by reference and must outlive it.
struct Scan {
  const Regex& markdown;
  const Regex& html;
  const ImageSourceReader& reader;
  ImageReferenceSet& references;
  const NoteBounds bounds;
  FolderChain chain;

  // Links are followed only where they stay inside; pipes and devices are never opened.
  Result<bool> wanted(const FolderEntry& entry) const {
    // The name is tested first, which spares resolving links that could not be notes anyway.
    if (!entry.is_dir && !is_note_name(entry.name)) return false;
    if (entry.own_kind == OwnKind::Link) {
      auto destination = where_path_leads(entry.path);
      if (!destination) return fail(with_path(destination.error(), entry.path));
      if (!bounds.contains(*destination)) return false;
    }
    // An unknown kind is let through because read_note_bytes leaves out whatever turns out not to
    // be a regular file.
    return entry.is_dir || entry.target_kind == OwnKind::File || entry.target_kind == OwnKind::Unknown;
  }

  Status note(const FolderEntry& entry) {
    const fs::path& path = entry.path;
    auto bytes = read_note_bytes(bounds, entry);
    if (!bytes) return fail(bytes.error());
    if (!*bytes) return {};
    std::string text = std::move(**bytes);
    // A stray invalid byte must not cost the note its references. The repair comes before both
    // searches, since the match offsets used below count in this text.
    if (!is_valid_utf8(text)) text = lossy_utf8(text);

    auto images = markdown.find_all(text);
    if (!images) return fail(with_path(images.error(), path));
    for (const RegexMatch& m : *images) reader.add_markdown_source(m.group(2), references);

    auto tags = html.find_all(text);
    if (!tags) return fail(with_path(tags.error(), path));
    const std::string_view all(text);
    for (const RegexMatch& m : *tags) {
      reader.add_html_source(m.group(1), references);
      // The pattern takes the last src= before ">": the tag's other src values count too.
      size_t end = all.find('>', m.end());
      if (end == std::string_view::npos) end = all.size();
      each_src_value(all.substr(m.begin(), end - m.begin()),
                     [&](std::string_view value) { reader.add_html_source(value, references); });
    }
    return {};
  }

  Status folder(const fs::path& path) {
    // A first sieve on the listing: links and unknown kinds pass whatever their name, since they
    // may turn out to be folders. wanted() decides on them afterwards.
    const auto keep = [](std::string_view name, OwnKind kind) {
      return kind == OwnKind::Folder || kind == OwnKind::Link || kind == OwnKind::Unknown || is_note_name(name);
    };
    auto entries = commands::file::list_folder(path, keep);
    if (!entries) return fail(with_path(entries.error(), path));
    for (const FolderEntry& entry : *entries) {
      auto take = wanted(entry);
      if (!take) return fail(take.error());
      if (!*take) continue;
      if (entry.is_dir) {
        if (!chain.enter(entry.device, entry.inode)) continue;
        Status below = folder(entry.path);
        // Leaving before the result is checked pairs every successful enter with one leave, also
        // when the level below failed.
        chain.leave();
        if (!below) return below;
      } else if (auto read = note(entry); !read) {
        return read;
      }
    }
    return {};
  }
};

}  // namespace

// The images folder is kept both as spelled and with links resolved. The resolved form is empty
// when it cannot be determined, and add_absolute then compares by spelling alone.
ImageSourceReader::ImageSourceReader(const fs::path& workspace)
    : images_((workspace / "images").lexically_normal()), images_canonical_(real_path_or_empty(workspace / "images")) {}

// The source may carry a title or angle brackets, so each plausible cut is tried. For <a b.png>
// "T" the brackets give "a b.png"; for a.png "T" the cut at the first space gives "a.png". Cuts
// that are no image reference are dropped in add_form.
void ImageSourceReader::add_markdown_source(std::string_view source, ImageReferenceSet& references) const {
  add_readings(source, references);
  if (source.starts_with('<')) {
    const size_t close = source.find('>');
    if (close != std::string_view::npos) add_readings(source.substr(1, close - 1), references);
  }
  size_t cut = 0;
  while (cut < source.size() && !is_space(source[cut])) ++cut;
  if (cut < source.size()) add_readings(source.substr(0, cut), references);
}

// Both the raw and the decoded text are tried, as a file name may itself contain something that
// looks like an entity.
void ImageSourceReader::add_html_source(std::string_view source, ImageReferenceSet& references) const {
  add_readings(source, references);
  if (source.find('&') != std::string_view::npos) add_readings(decode_entities(source), references);
}

void ImageSourceReader::add_readings(std::string_view source, ImageReferenceSet& references) const {
  // The full text is kept beside the bare one because "?" and "#" can be part of a file name.
  // "a%20b.png?v=1" is tried as written, as "a b.png?v=1", as "a%20b.png" and as "a b.png".
  const std::string_view bare = source.substr(0, source.find_first_of("?#"));
  for (std::string_view reading : {source, bare}) {
    add_form(std::string(reading), references);
    if (reading.find('%') != std::string_view::npos) add_form(percent_decode(reading), references);
    // Without "?" or "#" both readings are the same text, so one pass is enough.
    if (bare.size() == source.size()) break;
  }
}

// Sorts one reading into a plain reference, a prefixed address or an absolute path; anything else
// adds nothing. The string is taken by value so that it owns the bytes the view below points into.
void ImageSourceReader::add_form(std::string form, ImageReferenceSet& references) const {
  std::string_view text(form);
  while (text.starts_with("./")) text.remove_prefix(2);
  if (image_address::is_image_reference(text)) {
    references.emplace(text);
    return;
  }
  if (auto rest = image_address::after_asset_prefixes(text, image_address::PrefixMatch::Any)) {
    text = *rest;
    if (image_address::is_image_reference(text)) references.emplace(text);
    // The page writes the whole absolute path as one encoded component.
    const std::string path = percent_decode(text);
    if (image_address::is_image_reference(path)) references.emplace(path);
    // For example, "%2Fw%2Fimages%2Fa.png" after the prefix decodes to "/w/images/a.png", which
    // starts with a slash only once decoded.
    if (path.starts_with('/')) add_absolute(path, references);
    return;
  }
  if (text.starts_with('/')) add_absolute(text, references);
}

void ImageSourceReader::add_absolute(std::string_view path, ImageReferenceSet& references) const {
  // Resolving "." and ".." first lets "/w/x/../images/a.png" be recognised as lying in /w/images.
  const fs::path normal = fs::path(path).lexically_normal();
  if (auto below = inside(normal, images_)) {
    references.emplace(std::string(kReferencePrefix) + *below);
    return;
  }
  // The same folder under another name (a link on the way): compare resolved folders.
  if (images_canonical_.empty() || !normal.has_filename()) return;
  // Only the parent is resolved, so the image itself need not exist, and one that is a link keeps
  // its own name.
  const fs::path parent = real_path_or_empty(normal.parent_path());
  if (parent.empty()) return;
  if (auto below = inside(parent / normal.filename(), images_canonical_)) {
    references.emplace(std::string(kReferencePrefix) + *below);
  }
}

Status collect_referenced_images(const fs::path& folder, const Regex& markdown, const Regex& html,
                                 const ImageSourceReader& reader, ImageReferenceSet& references) {
  // The bounds are the folder's parent, so a link from a note folder to elsewhere under that
  // parent is still followed.
  Scan scan{markdown, html, reader, references, NoteBounds(folder.parent_path()), {}};
  // The root goes on the chain before the walk starts, because folder() enters only the folders
  // below it.
  if (auto root = scan.chain.enter_root(folder); !root) return fail(with_path(root.error(), folder));
  return scan.folder(folder);
}

}  // namespace vardik_lib
