/*
 * Starts a program that is no longer our child, yet still reports whether it could be started. The
 * program is found and its arguments are laid out first; then two forks leave a grandchild in a
 * new session while the intermediate child exits and is reaped. A close-on-exec pipe links the
 * grandchild to the caller: an errno on it means failure, end of file means the exec succeeded.
 * The caller blocks until one of the two arrives.
 */
#include "platform/detached_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "lib/os_error.h"

extern char** environ;

namespace vardik_platform {
namespace {

// The program's file, searched on PATH unless the name holds a "/", as execvp would.
vardik_lib::Result<std::string> find_program(const std::string& name) {
  if (name.empty()) return vardik_lib::fail(vardik_lib::os_error_text(ENOENT));
  if (name.find('/') != std::string::npos) return name;
  const char* path_env = std::getenv("PATH");
  std::string_view search = path_env ? path_env : "/usr/local/bin:/usr/bin:/bin";
  int last_error = ENOENT;
  // An empty PATH entry means the current directory: "/opt/bin::/bin" tries "/opt/bin/x", "./x"
  // and "/bin/x" for the name "x".
  while (true) {
    const size_t colon = search.find(':');
    std::string dir(search.substr(0, colon));
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
      // Remembered while the search goes on, so a file found without execute permission is
      // reported as such if no later folder has a usable one.
      last_error = EACCES;
    }
    if (colon == std::string_view::npos) break;
    search.remove_prefix(colon + 1);
  }
  return vardik_lib::fail(vardik_lib::os_error_text(last_error));
}

void write_errno_and_exit(int fd, int err) {
  // An int is far below PIPE_BUF, so it arrives whole or not at all. The result is ignored because
  // the process exits next either way.
  [[maybe_unused]] const ssize_t n = ::write(fd, &err, sizeof err);
  ::_exit(127);
}

}  // namespace

vardik_lib::Status spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return vardik_lib::fail(vardik_lib::os_error_text(EINVAL));
  auto program = find_program(argv[0]);
  if (!program) return vardik_lib::fail(program.error());

  // Everything the children need is built before fork: after it only async-signal-safe calls.
  std::vector<char*> args;
  // execve takes non-const pointers but does not change the strings; they point into argv, which
  // outlives the call.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return vardik_lib::fail(vardik_lib::os_error_text(errno));
  const pid_t child = ::fork();
  if (child < 0) {
    // Saved first, as the close calls may overwrite errno.
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    return vardik_lib::fail(vardik_lib::os_error_text(err));
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    // The second fork orphans the program, so the system reaps it, not us. It is also no session
    // leader and so cannot gain a controlling terminal.
    const pid_t grandchild = ::fork();
    if (grandchild < 0) write_errno_and_exit(report[1], errno);
    if (grandchild > 0) ::_exit(0);
    // A blocked signal mask and ignored signals survive exec, so the mask is emptied and SIGPIPE
    // set back to its default.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    // Our standard input may be a command channel and our standard output its answers.
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) {
      ::dup2(null_fd, STDIN_FILENO);
      // If standard input was closed, open may return descriptor 0 itself, which must then stay
      // open.
      if (null_fd != STDIN_FILENO) ::close(null_fd);
    }
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::execve(program->c_str(), args.data(), environ);
    // Reached only when execve fails, since it does not return on success.
    write_errno_and_exit(report[1], errno);
  }
  ::close(report[1]);
  int status = 0;
  // Waits for the intermediate child, which exits right after its fork; a signal only restarts the
  // wait.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes on a successful exec (close-on-exec) or carries the failure's errno.
  int child_error = 0;
  ssize_t got;
  // End of file needs every write end closed, which is why the parent closed its own above.
  // Otherwise this read would never return after a successful exec.
  do {
    got = ::read(report[0], &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof child_error)) return vardik_lib::fail(vardik_lib::os_error_text(child_error));
  return {};
}

}  // namespace vardik_platform
