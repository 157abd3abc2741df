#include "platform/gtk_notes_watch.h"

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <chrono>

#include "platform/notes_events.h"

namespace vardik_platform {

struct NotesWatchSources {
  static gboolean on_readable(gint, GIOCondition, gpointer data) {
    return static_cast<MainLoopNotesWatch*>(data)->readable() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }
  static gboolean on_timer(gpointer data) {
    static_cast<MainLoopNotesWatch*>(data)->timer_fired();
    return G_SOURCE_REMOVE;
  }
};

void MainLoopNotesWatch::follow(const std::string& workspace) {
  if (watcher_ && workspace == workspace_ && !watcher_->failed()) return;
  stop();
  workspace_ = workspace;
  NotesWatcher::Listener listener{
      [this](const ChangedPaths& paths, const std::vector<std::string>& writing) {
        send_(notes_changed_script(paths, writing));
      },
      [this](const std::string& error) { send_(notes_watch_failed_script(error)); },
  };
  watcher_ = std::make_unique<NotesWatcher>(std::filesystem::path(workspace) / "notes", std::move(listener), calls_);
  watcher_->start();
  if (watcher_->fd() >= 0) fd_source_ = g_unix_fd_add(watcher_->fd(), G_IO_IN, NotesWatchSources::on_readable, this);
}

void MainLoopNotesWatch::stop() {
  if (fd_source_) g_source_remove(fd_source_);
  if (timer_) g_source_remove(timer_);
  fd_source_ = timer_ = 0;
  watcher_.reset();
  workspace_.clear();
}

// One timeout at the batch's due time. Later events only push that time later, so a timer
// that fires early is armed again for the rest.
void MainLoopNotesWatch::arm_timer() {
  if (timer_ || !watcher_) return;
  const auto due = watcher_->due_at();
  if (!due) return;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - NotesWatcher::Clock::now());
  timer_ = g_timeout_add(static_cast<guint>(std::max<int64_t>(wait.count(), 0)), NotesWatchSources::on_timer, this);
}

bool MainLoopNotesWatch::readable() {
  watcher_->read_events();
  arm_timer();
  if (watcher_->fd() >= 0) return true;
  // The watcher gave up its descriptor (the notes folder went): its source goes too.
  fd_source_ = 0;
  return false;
}

void MainLoopNotesWatch::timer_fired() {
  timer_ = 0;
  watcher_->report_if_due();
  arm_timer();
}

}  // namespace vardik_platform
