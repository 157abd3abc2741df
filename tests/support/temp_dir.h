/*
 * Gives tests a private folder and a changed environment variable, both undone by destructors, so
 * cleanup also happens when a failed assertion leaves the test early. The file helpers work on
 * whole contents in binary mode, so NUL bytes and line ends survive a round trip.
 */
#pragma once
// Small fixtures shared by the C++ tests: a temporary folder removed at the end,
// whole-file reads, folder listings and an environment variable set for one scope.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vardik_lib::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vardik-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a mutable buffer.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same folder a second time, perhaps while still in use.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::vector<std::string> list_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1); else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1); else ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace vardik_lib::test
