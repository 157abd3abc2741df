/*
 * Runs start-up work on a thread with a chosen stack size and ends the process when start-up
 * fails.
 */
#include "lib/startup.h"

#include <pthread.h>

#include "lib/os_error.h"

namespace vardik_lib {
namespace {

void* thread_entry(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

Status run_on_context_thread(const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int rc = pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread{};
  // `work` is passed by address, which holds because the join below keeps the caller waiting until
  // the thread is done.
  if (rc == 0) rc = pthread_create(&thread, &attributes, thread_entry, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attributes);
  // pthread calls return the error number and do not set errno.
  if (rc != 0) return fail(os_error_text(rc));
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  return {};
}

void exit_start_failure(const std::string& report) {
  std::fprintf(stderr, "%s\n", report.c_str());
  std::fflush(stderr);
  std::exit(kStartFailureExitCode);
}

}  // namespace vardik_lib
