#pragma once
// Process start-up: build the application context on a thread with an 8 MiB stack, then
// hand the main thread to the window layer's event loop. Every failure is reported on
// standard error and ends the process with exit code 101.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "lib/result.h"

namespace vardik_lib {

inline constexpr int kStartFailureExitCode = 101;
inline constexpr size_t kContextThreadStack = 8 * 1024 * 1024;

// Runs `work` on a new thread with an 8 MiB stack and waits for it. Answers the system's
// error text when the thread cannot be created.
Status run_on_context_thread(const std::function<void()>& work);

[[noreturn]] void exit_start_failure(const std::string& report);

template <class Context>
[[noreturn]] void run(const std::function<Result<Context>()>& build_app_context,
                      const std::function<Status(Context&)>& run_application) {
  std::optional<Context> context;
  const Status spawned = run_on_context_thread([&] {
    Result<Context> built = build_app_context();
    if (!built) {
      std::fprintf(stderr, "fatal error in the thread that creates the generated application context: %s\n",
                   built.error().c_str());
      return;
    }
    context.emplace(std::move(*built));
  });
  if (!spawned) exit_start_failure("unable to create thread with 8MiB stack: " + spawned.error());
  if (!context) exit_start_failure("the generated application context failed during creation");
  const Status ran = run_application(*context);
  if (!ran) exit_start_failure("error while running the application: " + ran.error());
  std::fflush(stdout);
  std::exit(0);
}

}  // namespace vardik_lib
