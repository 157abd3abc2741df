#include "lib/index/register.h"

#include "lib/index/index_commands.h"
#include "lib/index/note_metadata_reader.h"
#include "lib/null_answer.h"

namespace vardik_lib::index_commands {
namespace {

using db::schema::Database;
using db::schema::NoteMetadata;
using db::schema::TagInfo;

Answer notes_or_error(Result<std::vector<NoteMetadata>> notes) {
  if (!notes) return fail(notes.error());
  OrderedJson out = OrderedJson::array();
  out.get_ref<OrderedJson::array_t&>().reserve(notes->size());
  for (auto& note : *notes) out.push_back(db::schema::note_metadata_json(std::move(note)));
  return out;
}

Answer tags_or_error(const Result<std::vector<TagInfo>>& tags) {
  if (!tags) return fail(tags.error());
  OrderedJson out = OrderedJson::array();
  for (const auto& tag : *tags) out.push_back(db::schema::tag_info_json(tag));
  return out;
}

AppState& state_of(const CommandArgs& args) { return args.app().state; }

Result<NoteMetadata> meta_of(const CommandArgs& args) { return read_note_metadata(args.json("meta")); }

}  // namespace

void register_commands(CommandRegistry& registry) {
  registry.set_note_metadata_check([](const Json& value) -> std::optional<std::string> {
    auto note = read_note_metadata(value);
    if (!note) return note.error();
    return std::nullopt;
  });

  registry.add("init_db", [](const CommandArgs& args) -> Answer {
    return null_or_error(init_db(state_of(args), args.text("workspacePath")));
  });
  registry.add("get_all_notes", [](const CommandArgs& args) -> Answer {
    return notes_or_error(with_database(state_of(args), [](Database& db) { return db.get_all_notes(); }));
  });
  registry.add("search_notes", [](const CommandArgs& args) -> Answer {
    const std::string& query = args.text("query");
    return notes_or_error(with_database(state_of(args), [&](Database& db) { return db.search_notes(query); }));
  });
  registry.add("get_recent_notes", [](const CommandArgs& args) -> Answer {
    const int32_t limit = args.i32("limit");
    return notes_or_error(with_database(state_of(args), [&](Database& db) { return db.get_recent_notes(limit); }));
  });
  registry.add("get_favorite_notes", [](const CommandArgs& args) -> Answer {
    return notes_or_error(with_database(state_of(args), [](Database& db) { return db.get_favorite_notes(); }));
  });
  registry.add("get_all_tags", [](const CommandArgs& args) -> Answer {
    return tags_or_error(with_database(state_of(args), [](Database& db) { return db.get_all_tags(); }));
  });
  registry.add("toggle_favorite", [](const CommandArgs& args) -> Answer {
    const std::string& id = args.text("id");
    auto flag = with_database(state_of(args), [&](Database& db) { return db.toggle_favorite(id); });
    if (!flag) return fail(flag.error());
    return OrderedJson(*flag);
  });
  registry.add("update_note_in_db", [](const CommandArgs& args) -> Answer {
    const auto meta = meta_of(args);
    if (!meta) return fail(meta.error());
    return null_or_error(with_database(state_of(args), [&](Database& db) { return db.update_note_metadata(*meta); }));
  });
  registry.add("add_note_to_db", [](const CommandArgs& args) -> Answer {
    const auto meta = meta_of(args);
    if (!meta) return fail(meta.error());
    return null_or_error(with_database(state_of(args), [&](Database& db) { return db.insert_note(*meta); }));
  });
}

}  // namespace vardik_lib::index_commands
