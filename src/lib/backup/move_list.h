#pragma once
// The staging folder of a restore and its list of moves, written once every entry is
// extracted: from then on an interrupted restore is finished rather than dropped.
// One move a record: its kind, the staged entry's number in the staging folder, ':', the
// target relative to the workspace, NUL-terminated (entry names cannot hold a NUL; they can
// hold a line feed).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace vardik_lib::backup_commands {

inline constexpr std::string_view kStagingPrefix = ".vardik-restore-";
inline constexpr const char* kMovesName = "moves";

// 'F': a staged file put in place of (or beside) what is there; 'T': a staged folder that
// becomes a new folder whole; 'D': a folder made (lists of earlier versions).
struct Move {
  char kind = 'F';
  std::string number;
  std::string target;
};

bool in_staging_folder(const std::filesystem::path& relative);

void add_move(std::string& moves, char kind, uint64_t number, const std::filesystem::path& relative);

// The records of a list, or why it is not one this program wrote.
Result<std::vector<Move>> parse_moves(std::string_view moves);

}  // namespace vardik_lib::backup_commands
