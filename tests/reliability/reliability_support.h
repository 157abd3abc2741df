#pragma once
// Shared pieces of the reliability suites: commands run in this process through the real
// registry, whole-tree snapshots to prove nothing changed, and vardik-invoke started with
// pipes so that a test can measure it or kill it mid-command.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lib/command_channel.h"
#include "main/headless_services.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace vardik_lib::test {

using nlohmann::json;

// One registry and one AppState for the test process, as vardik-invoke has.
class InProcess {
 public:
  InProcess() : services_(vardik_main::headless_services()), context_{state_, services_} {
    register_all_commands(registry_);
  }
  json call(const std::string& name, const json& args) {
    const json message = {{"cmd", name}, {"args", args}};
    return json::parse(answer_message(registry_, context_, message.dump()));
  }

 private:
  AppState state_;
  vardik_platform::Services services_;
  CallContext context_;
  CommandRegistry registry_;
};

inline std::string call_line(const std::string& name, const json& args) {
  return json{{"cmd", name}, {"args", args}}.dump() + "\n";
}

// Every entry below `root`: type, mode and content (or link target), keyed by relative path.
// Names that fail `keep` are left out with everything below them.
using Snapshot = std::map<std::string, std::string>;
template <typename Keep>
Snapshot snapshot_tree(const std::filesystem::path& root, Keep keep) {
  Snapshot out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const auto& path = it->path();
    const std::string relative = path.lexically_relative(root).string();
    if (!keep(relative)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) it.disable_recursion_pending();
      continue;
    }
    struct stat info {};
    ::lstat(path.c_str(), &info);
    std::string entry = std::to_string(info.st_mode) + ":";
    if (S_ISLNK(info.st_mode)) entry += std::filesystem::read_symlink(path, ec).string();
    else if (S_ISREG(info.st_mode)) entry += read_file(path);
    out[relative] = std::move(entry);
  }
  return out;
}
inline Snapshot snapshot_tree(const std::filesystem::path& root) {
  return snapshot_tree(root, [](const std::string&) { return true; });
}

// vardik-invoke with pipes on both ends; the child is killed and reaped if still running.
class InvokeProcess {
 public:
  // `file_size_limit` > 0 sets RLIMIT_FSIZE (SIGXFSZ ignored, so writes fail with EFBIG).
  explicit InvokeProcess(rlim_t file_size_limit = 0) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      if (file_size_limit > 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{file_size_limit, file_size_limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      ::execl(VARDIK_INVOKE_PATH, VARDIK_INVOKE_PATH, nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_child_ = in[1];
    from_child_ = ::fdopen(out[0], "r");
  }
  ~InvokeProcess() {
    close_input();
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (from_child_) std::fclose(from_child_);
  }
  InvokeProcess(const InvokeProcess&) = delete;
  InvokeProcess& operator=(const InvokeProcess&) = delete;

  pid_t pid() const { return pid_; }
  void send(const std::string& lines) {
    size_t done = 0;
    while (done < lines.size()) {
      const ssize_t n = ::write(to_child_, lines.data() + done, lines.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  void close_input() {
    if (to_child_ >= 0) ::close(to_child_);
    to_child_ = -1;
  }
  // One answer line; empty when the child ended without one.
  std::string read_line() {
    std::string line;
    int c;
    while ((c = std::fgetc(from_child_)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    return line;
  }
  json request(const std::string& name, const json& args) {
    send(call_line(name, args));
    return json::parse(read_line());
  }
  void kill_now() { ::kill(pid_, SIGKILL); }
  // Whether the child has ended; it is still there for wait() to reap.
  bool ended() const {
    siginfo_t info{};
    return ::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
  }
  // The wait status of the child.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }
  // Resident set size in KiB, from /proc.
  long rss_kib() const {
    const std::string status = read_file("/proc/" + std::to_string(pid_) + "/status");
    const auto at = status.find("VmRSS:");
    return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
  }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  FILE* from_child_ = nullptr;
  bool reaped_ = false;
};

}  // namespace vardik_lib::test
