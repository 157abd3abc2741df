/*
 * Plays a dialog from files: the request is appended to the log, then the first non-blank line of
 * the queue is parsed as the answer and the queue is rewritten without it. The queue is read anew
 * on each call, so lines added between dialogs are seen.
 */
#include "platform/dialog_script.h"

#include <fstream>
#include <sstream>

#include "lib/atomic_file.h"

namespace vardik_platform {

void DialogScript::record(const std::string& kind, const nlohmann::json& request) {
  std::ofstream log(queue_.string() + ".log", std::ios::app | std::ios::binary);
  log << nlohmann::json{{"kind", kind}, {"request", request}}.dump() << '\n';
}

nlohmann::json DialogScript::take(const std::string& kind, const nlohmann::json& request) {
  record(kind, request);
  std::ifstream in(queue_, std::ios::binary);
  std::string line, rest;
  bool taken = false;
  nlohmann::json answer;
  while (std::getline(in, line)) {
    if (!taken && line.find_first_not_of(" \t\r") != std::string::npos) {
      taken = true;
      answer = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
      // A line that is not JSON is still used up, so the next dialog gets the line after it.
      if (answer.is_discarded()) answer = nullptr;
      continue;
    }
    // Blank lines ahead of the answer are kept as well.
    rest += line + '\n';
  }
  in.close();
  if (taken) (void)vardik_lib::write_file_atomic(queue_, rest);
  return answer;
}

}  // namespace vardik_platform
