#pragma once
// Runs a program with the given standard input and environment changes; answers its
// exit code, standard output and standard error.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace vardik_lib::test {

struct ProcessResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// `env` entries "NAME=value" are set, "NAME" alone is removed, for the child only.
// argv[0] is the program (searched on PATH when it holds no "/").
inline ProcessResult run_argv(const std::vector<std::string>& argv, const std::string& input,
                              const std::vector<std::string>& env = {}) {
  TempDir dir;
  const auto in_path = dir.path() / "in", out_path = dir.path() / "out", err_path = dir.path() / "err";
  write_file(in_path, input);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& item : env) {
      const auto eq = item.find('=');
      if (eq == std::string::npos) ::unsetenv(item.c_str());
      else ::setenv(item.substr(0, eq).c_str(), item.substr(eq + 1).c_str(), 1);
    }
    if (!std::freopen(in_path.c_str(), "rb", stdin) || !std::freopen(out_path.c_str(), "wb", stdout) ||
        !std::freopen(err_path.c_str(), "wb", stderr)) {
      ::_exit(127);
    }
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ProcessResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

inline ProcessResult run_process(const std::string& program, const std::string& input,
                                 const std::vector<std::string>& env = {}) {
  return run_argv({program}, input, env);
}

// The lines of a program's standard output.
inline std::vector<std::string> output_lines(const std::string& out) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// One envelope line per call through vardik-invoke.
inline std::vector<std::string> invoke_lines(const std::string& input, const std::vector<std::string>& env = {}) {
  return output_lines(run_process(VARDIK_INVOKE_PATH, input, env).out);
}

}  // namespace vardik_lib::test
