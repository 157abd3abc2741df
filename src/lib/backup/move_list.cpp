/*
 * Writes and reads back the list of moves of a restore. add_move appends one record to a growing
 * string, and parse_moves splits such a string at its NULs, refusing the whole list at the first
 * malformed record.
 */
#include "lib/backup/move_list.h"

namespace vardik_lib::backup_commands {
namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool in_staging_folder(const std::filesystem::path& relative) {
  // Only the first component counts; the empty check keeps begin() from being dereferenced on an
  // empty path.
  return !relative.empty() && relative.begin()->string().starts_with(kStagingPrefix);
}

void add_move(std::string& moves, char kind, uint64_t number, const std::filesystem::path& relative) {
  moves += kind;
  moves += std::to_string(number);
  moves += ':';
  moves += relative.generic_string();
  moves += '\0';
}

Result<std::vector<Move>> parse_moves(std::string_view moves) {
  std::vector<Move> out;
  while (!moves.empty()) {
    const size_t end = moves.find('\0');
    if (end == std::string_view::npos) return fail("the list of moves ends in the middle of a move");
    const std::string_view record = moves.substr(0, end);
    moves.remove_prefix(end + 1);
    // The first colon ends the number, so a target may hold colons: "F12:a:b" gives 'F', "12" and
    // "a:b".
    const size_t colon = record.find(':');
    const bool known_kind = !record.empty() && (record[0] == 'F' || record[0] == 'T' || record[0] == 'D');
    if (!known_kind || colon == std::string_view::npos || !all_digits(record.substr(1, colon - 1)) ||
        colon + 1 == record.size()) {
      return fail("the list of moves holds a record this program does not write");
    }
    out.push_back({record[0], std::string(record.substr(1, colon - 1)), std::string(record.substr(colon + 1))});
  }
  return out;
}

}  // namespace vardik_lib::backup_commands
