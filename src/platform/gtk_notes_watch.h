#pragma once
// The notes watcher on the GLib main loop, for the window: one source for its inotify
// descriptor and one timeout for the pending batch. What it sees goes to `send` as the
// page's event scripts (notes_events.h).
#include <functional>
#include <memory>
#include <string>

#include "platform/notes_watcher.h"

namespace vardik_platform {

class MainLoopNotesWatch {
 public:
  using Send = std::function<void(const std::string& script)>;

  explicit MainLoopNotesWatch(Send send, InotifyCalls calls = {}) : send_(std::move(send)), calls_(std::move(calls)) {}
  ~MainLoopNotesWatch() { stop(); }
  MainLoopNotesWatch(const MainLoopNotesWatch&) = delete;
  MainLoopNotesWatch& operator=(const MainLoopNotesWatch&) = delete;

  // Watches <workspace>/notes. The same workspace again keeps the running watch; another
  // one replaces it. A watch that failed is set up again and its failure told again: the
  // page may be one loaded anew, which has not heard of it.
  void follow(const std::string& workspace);
  // Nothing is sent after this returns.
  void stop();
  const NotesWatcher* watcher() const { return watcher_.get(); }

 private:
  friend struct NotesWatchSources;
  void arm_timer();
  bool readable();  // false once the descriptor is gone
  void timer_fired();

  Send send_;
  InotifyCalls calls_;
  std::string workspace_;
  std::unique_ptr<NotesWatcher> watcher_;
  unsigned fd_source_ = 0;
  unsigned timer_ = 0;
};

}  // namespace vardik_platform
