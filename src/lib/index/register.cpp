/*
 * Connects the note index commands to the dispatcher. Apart from init_db, which fills the slots,
 * each command runs one Database operation through with_database, so it holds the index lock while
 * it runs and fails with "Database not initialized" until init_db has succeeded. Queries that
 * return lists write their JSON directly into the answer text; the other commands answer with a
 * JSON value or null.
 */
#include "lib/index/register.h"

#include "lib/index/index_commands.h"
#include "lib/index/note_metadata_reader.h"

namespace vardik_lib::index_commands {
namespace {

using db::schema::Database;
using db::schema::NoteMetadata;

// Success carries no value, so it is answered as null.
Answer null_or_error(const Status& status) {
  if (!status) return fail(status.error());
  return OrderedJson(nullptr);
}

AppState& state_of(const CommandArgs& args) { return args.app().state; }

Result<NoteMetadata> meta_of(const CommandArgs& args) { return read_note_metadata(args.json("meta")); }

}  // namespace

void register_commands(CommandRegistry& registry) {
  // Gives the registry the same reader that the handlers use, so both judge a note argument by the
  // same rules. The check returns the reader's reason for a bad value and nothing for a good one.
  registry.set_note_metadata_check([](const Json& value) -> std::optional<std::string> {
    auto note = read_note_metadata(value);
    if (!note) return note.error();
    return std::nullopt;
  });

  registry.add("init_db", [](const CommandArgs& args) -> Answer {
    return null_or_error(init_db(state_of(args), args.text("workspacePath")));
  });
  // The listings are written straight into the answer text.
  const auto listing = [&registry](std::string_view name, Database::Listing which) {
    // which is captured by value because the handler runs long after this helper is gone; the
    // helper's reference to the registry is used only during registration.
    registry.add_text(name, [which](const CommandArgs& args, std::string& out) {
      // Only the recent listing reads a limit argument; for the others the 0 just fills the
      // parameter.
      const int64_t limit = which == Database::Listing::recent ? args.i32("limit") : 0;
      return with_database(state_of(args), [&](Database& db) { return db.list_notes_json(which, limit, out); });
    });
  };
  listing("get_all_notes", Database::Listing::all);
  registry.add_text("search_notes", [](const CommandArgs& args, std::string& out) {
    const std::string& query = args.text("query");
    // The operation appends to out while the lock is held, so the text is complete before another
    // command can use the database.
    return with_database(state_of(args), [&](Database& db) { return db.search_notes_json(query, out); });
  });
  listing("get_recent_notes", Database::Listing::recent);
  listing("get_favorite_notes", Database::Listing::favorite);
  registry.add_text("get_all_tags", [](const CommandArgs& args, std::string& out) {
    return with_database(state_of(args), [&](Database& db) { return db.all_tags_json(out); });
  });
  registry.add("toggle_favorite", [](const CommandArgs& args) -> Answer {
    const std::string& id = args.text("id");
    // The operation's result is the flag that the command answers with.
    auto flag = with_database(state_of(args), [&](Database& db) { return db.toggle_favorite(id); });
    if (!flag) return fail(flag.error());
    return OrderedJson(*flag);
  });
  registry.add("update_note_in_db", [](const CommandArgs& args) -> Answer {
    // The note is read before the lock is taken, so a bad argument is reported without waiting for
    // the database, and even when none is open.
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
