#pragma once
// In the test build, native dialogs do not open: each takes its answer from a queue file
// that the test fills (one JSON value a line, first line first) and records what it was
// asked in "<queue>.log" (one {"kind": ..., "request": ...} line per dialog).
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace vardik_platform {

class DialogScript {
 public:
  explicit DialogScript(std::filesystem::path queue) : queue_(std::move(queue)) {}

  // Records the request and takes the next answer; null when the queue is empty or holds
  // a line that is not JSON.
  nlohmann::json take(const std::string& kind, const nlohmann::json& request);
  // Records a dialog that needs no answer (a message box, an alert).
  void record(const std::string& kind, const nlohmann::json& request);

 private:
  std::filesystem::path queue_;
};

}  // namespace vardik_platform
