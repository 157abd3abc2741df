#pragma once
// Watches a workspace's notes folder and every real folder below it with inotify, and
// reports what changed there as note paths ("/" between components, UTF-8), debounced into
// batches. No link below the notes folder is followed; hidden entries (a repository's own
// folder, the atomic writer's temporaries) are neither watched nor reported, as the tree
// shows none. It also keeps the notes another program modified and has not closed yet, so
// that nothing reads or replaces a note half-written. Runs on whatever loop owns it: the owner waits for fd() to be readable and
// for due_at(), and calls read_events() and report_if_due().
#include <sys/inotify.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/file_descriptor.h"
#include "platform/change_batch.h"

namespace vardik_platform {

// The system calls the watcher makes; tests replace them to make them fail.
struct InotifyCalls {
  std::function<int(int flags)> init = ::inotify_init1;
  std::function<int(int fd, const char* path, uint32_t mask)> add_watch = ::inotify_add_watch;
  std::function<ssize_t(int fd, void* buffer, size_t size)> read = ::read;
};

class NotesWatcher {
 public:
  using Clock = ChangeBatch::Clock;
  struct Listener {
    // One batch: the changed paths, sorted and distinct; none where events were lost and
    // anything below the notes folder may have changed (a note deleted meanwhile included).
    // `writing`: the notes modified and not yet closed by their writer at that moment, in the
    // same form, sorted. A note leaving that set is in `paths` of the next report.
    std::function<void(const ChangedPaths& paths, const std::vector<std::string>& writing)> changed;
    // The first time a folder cannot be watched (the watch limit, no inotify instance
    // left, the notes folder gone), with the system's error text; never again after.
    std::function<void(const std::string& error)> failed;
  };

  NotesWatcher(std::filesystem::path notes, Listener listener, InotifyCalls calls = {},
               ChangeBatch::Timing timing = {});
  ~NotesWatcher() { stop(); }
  NotesWatcher(const NotesWatcher&) = delete;
  NotesWatcher& operator=(const NotesWatcher&) = delete;

  // Sets up a watch on every folder; what cannot be watched is reported to `failed`.
  void start();
  // Closes the descriptor and drops what was not reported yet.
  void stop();

  // The inotify descriptor (non-blocking); -1 when nothing is watched.
  int fd() const { return fd_.get(); }
  // Whether a folder could not be watched (reported to `failed`).
  bool failed() const { return failed_; }
  size_t watch_count() const { return folders_.size(); }
  // The notes another program is writing now, as reported.
  std::vector<std::string> writing() const;
  // Reads every event queued by now.
  void read_events();
  // When the pending batch is due; nothing while no change waits.
  std::optional<Clock::time_point> due_at() const { return batch_.due_at(); }
  void report_if_due(Clock::time_point now = Clock::now());

 private:
  struct MovedFolder {
    uint32_t cookie = 0;
    std::string path;
  };

  void handle(const inotify_event& event, std::string_view name);
  void note_change(const std::string& path);
  // Watches `top` and the real folders below it; with `report`, every entry found counts
  // as changed (a folder that arrived may already hold notes written into it).
  void watch_below(const std::string& top, bool report);
  bool add_watch(const std::string& folder);
  // The watched folders at `folder` and below, taken out of the maps.
  std::vector<std::pair<std::string, int>> take_subtree(const std::string& folder);
  void moved_out(const std::string& folder);
  void renamed(const std::string& from, const std::string& to);
  void forget_watch(int wd);
  void track_writer(const std::string& path, uint32_t mask);
  void stop_writer(std::set<std::string>::iterator writer);
  // Writers of notes at `folder` and below: dropped, or carried to `to`.
  void move_writers(const std::string& folder, const std::string* to);
  void resolve_pending_move();
  void resync();
  void lose_root();
  void close_watches();
  void fail(const std::string& error);
  std::string full_path(const std::string& folder) const;

  std::filesystem::path notes_;
  Listener listener_;
  InotifyCalls calls_;
  ChangeBatch batch_;
  vardik_lib::FileDescriptor fd_;
  // Folders by watch and watches by folder; paths relative to notes, as bytes, "" for notes.
  std::unordered_map<int, std::string> folders_;
  std::map<std::string, int> watches_;
  std::optional<MovedFolder> pending_move_;
  // Notes modified and not closed since (IN_MODIFY without IN_CLOSE_WRITE), as bytes; and
  // those the last report named, whose close is reported without the quiet time.
  std::set<std::string> writing_, reported_writing_;
  bool failed_ = false;
  alignas(inotify_event) char buffer_[16 * 1024];
};

}  // namespace vardik_platform
