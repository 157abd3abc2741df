#include "platform/notes_watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "lib/os_error.h"
#include "lib/path_text.h"

namespace vardik_platform {
namespace {

constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                             IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

std::string join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty()) path += '/';
  path += name;
  return path;
}

struct Entry {
  std::string name;
  bool real_folder = false;  // a folder of its own, not a link to one
};

// The entries of a folder but the atomic writer's temporaries; nothing when it cannot be
// read (it went, or became something else, since it was watched).
std::vector<Entry> entries_of(const std::string& path, bool follow_link) {
  std::vector<Entry> entries;
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW);
  const int dir_fd = ::open(path.c_str(), flags);
  if (dir_fd < 0) return entries;
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    ::close(dir_fd);
    return entries;
  }
  while (const dirent* item = ::readdir(dir)) {
    const std::string_view name = item->d_name;
    // Hidden entries (a repository's own folder, the atomic writer's temporary files) are not
    // in the tree either.
    if (name.starts_with(".")) continue;
    bool folder = item->d_type == DT_DIR;
    if (item->d_type == DT_UNKNOWN) {
      struct stat info {};
      folder = ::fstatat(dir_fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }
    entries.push_back({std::string(name), folder});
  }
  ::closedir(dir);
  return entries;
}

}  // namespace

NotesWatcher::NotesWatcher(std::filesystem::path notes, Listener listener, InotifyCalls calls,
                           ChangeBatch::Timing timing)
    : notes_(std::move(notes)), listener_(std::move(listener)), calls_(std::move(calls)), batch_(timing) {}

void NotesWatcher::start() {
  stop();
  vardik_lib::FileDescriptor fd(calls_.init(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd.valid()) {
    fail(vardik_lib::os_error_text(errno));
    return;
  }
  fd_ = std::move(fd);
  watch_below("", /*report=*/false);
  if (!watches_.contains("")) fd_.reset();  // the notes folder itself is not watched: nothing is
}

void NotesWatcher::stop() {
  close_watches();
  batch_.clear();
}

void NotesWatcher::close_watches() {
  fd_.reset();
  folders_.clear();
  watches_.clear();
  pending_move_.reset();
  writing_.clear();
  reported_writing_.clear();
}

std::string NotesWatcher::full_path(const std::string& folder) const {
  return folder.empty() ? notes_.native() : notes_.native() + "/" + folder;
}

void NotesWatcher::fail(const std::string& error) {
  if (failed_) return;
  failed_ = true;
  if (listener_.failed) listener_.failed(error);
}

void NotesWatcher::note_change(const std::string& path) { batch_.add(vardik_lib::lossy_utf8(path), Clock::now()); }

bool NotesWatcher::add_watch(const std::string& folder) {
  // The notes folder is taken where a link by that name leads, as the note tree takes it;
  // below it, a link is never followed.
  const uint32_t mask = folder.empty() ? kEvents : kEvents | IN_DONT_FOLLOW;
  const int wd = calls_.add_watch(fd_.get(), full_path(folder).c_str(), mask);
  if (wd < 0) {
    const int error = errno;
    // Gone, or no folder any more (a link, say), since it was listed: nothing to watch.
    if (!folder.empty() && (error == ENOENT || error == ENOTDIR)) return false;
    fail(vardik_lib::os_error_text(error));
    return false;
  }
  // The same folder known under an older path (a move not seen whole): the new path wins.
  if (const auto known = folders_.find(wd); known != folders_.end() && known->second != folder) {
    if (const auto old = watches_.find(known->second); old != watches_.end() && old->second == wd) watches_.erase(old);
  }
  folders_[wd] = folder;
  watches_[folder] = wd;
  return true;
}

void NotesWatcher::watch_below(const std::string& top, bool report) {
  // Breadth first, one folder open at a time: a deep tree costs no descriptors.
  std::deque<std::string> folders{top};
  while (!folders.empty() && fd_.valid()) {
    const std::string folder = std::move(folders.front());
    folders.pop_front();
    // Watched before it is listed: what arrives after the listing raises an event.
    if (!add_watch(folder)) continue;
    for (const Entry& entry : entries_of(full_path(folder), folder.empty())) {
      std::string path = join(folder, entry.name);
      if (report) note_change(path);
      if (entry.real_folder) folders.push_back(std::move(path));
    }
  }
}

std::vector<std::pair<std::string, int>> NotesWatcher::take_subtree(const std::string& folder) {
  std::vector<std::pair<std::string, int>> taken;
  // In byte order "a/b" comes before "a/b c" before "a/b/x": the folder, then its subtree.
  if (const auto own = watches_.find(folder); own != watches_.end()) taken.emplace_back(*own);
  const std::string prefix = folder + "/";
  for (auto it = watches_.lower_bound(prefix); it != watches_.end() && it->first.starts_with(prefix); ++it) {
    taken.emplace_back(*it);
  }
  for (const auto& [path, wd] : taken) {
    watches_.erase(path);
    folders_.erase(wd);
  }
  return taken;
}

void NotesWatcher::moved_out(const std::string& folder) {
  move_writers(folder, nullptr);
  for (const auto& [path, wd] : take_subtree(folder)) ::inotify_rm_watch(fd_.get(), wd);
}

void NotesWatcher::renamed(const std::string& from, const std::string& to) {
  move_writers(from, &to);
  const auto taken = take_subtree(from);
  if (taken.empty()) {  // never watched (the limit, say): try now, as for a folder moved in
    watch_below(to, /*report=*/true);
    return;
  }
  for (const auto& [path, wd] : taken) {
    const std::string moved = to + path.substr(from.size());
    folders_[wd] = moved;
    watches_[moved] = wd;
  }
}

void NotesWatcher::forget_watch(int wd) {
  const auto it = folders_.find(wd);
  if (it == folders_.end()) return;
  // The path may already belong to a newer folder of the same name.
  if (const auto path = watches_.find(it->second); path != watches_.end() && path->second == wd) {
    watches_.erase(path);
  }
  folders_.erase(it);
}

void NotesWatcher::track_writer(const std::string& path, uint32_t mask) {
  // A note replaced by a rename or gone is no longer the file its writer holds.
  if (mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) {
    if (const auto writer = writing_.find(path); writer != writing_.end()) stop_writer(writer);
  } else if (mask & IN_MODIFY) {
    writing_.insert(path);
  }
}

void NotesWatcher::stop_writer(std::set<std::string>::iterator writer) {
  // The page was told this note is being written and waits for its end.
  if (reported_writing_.erase(*writer) > 0) batch_.hasten(Clock::now());
  writing_.erase(writer);
}

void NotesWatcher::move_writers(const std::string& folder, const std::string* to) {
  const std::string prefix = folder + "/";
  std::vector<std::string> moved;
  for (auto it = writing_.lower_bound(prefix); it != writing_.end() && it->starts_with(prefix);) {
    if (to) moved.push_back(*to + it->substr(folder.size()));
    stop_writer(it++);
  }
  writing_.insert(moved.begin(), moved.end());
}

std::vector<std::string> NotesWatcher::writing() const {
  std::set<std::string> shown;
  for (const std::string& path : writing_) shown.insert(vardik_lib::lossy_utf8(path));
  return {shown.begin(), shown.end()};
}

void NotesWatcher::resolve_pending_move() {
  if (!pending_move_) return;
  const std::string folder = std::move(pending_move_->path);
  pending_move_.reset();
  moved_out(folder);
}

void NotesWatcher::resync() {
  // Events were lost: what went meanwhile is found in no listing, so the report is that
  // anything may have changed, and every watch is set up again.
  batch_.add_everything(Clock::now());
  pending_move_.reset();
  // A close may have been among the lost events; a note that is no longer a file has none to come.
  std::erase_if(writing_, [this](const std::string& path) {
    struct stat info {};
    return ::lstat(full_path(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode);
  });
  const auto before = std::move(folders_);
  folders_.clear();
  watches_.clear();
  watch_below("", /*report=*/false);
  if (!watches_.contains("")) {
    lose_root();
    return;
  }
  // A folder not listed again went, or left the notes folder, meanwhile: its watch goes too.
  for (const auto& [wd, path] : before) {
    if (!folders_.contains(wd)) ::inotify_rm_watch(fd_.get(), wd);
  }
}

void NotesWatcher::lose_root() {
  // What changed before it went is still reported.
  close_watches();
  fail(vardik_lib::os_error_text(ENOENT));
}

void NotesWatcher::handle(const inotify_event& event, std::string_view name) {
  if (event.mask & IN_Q_OVERFLOW) {
    resync();
    return;
  }
  const bool folder_event = (event.mask & IN_ISDIR) != 0;
  const bool completes_move = pending_move_ && (event.mask & IN_MOVED_TO) && event.cookie == pending_move_->cookie;
  if (!completes_move) resolve_pending_move();

  const auto watched = folders_.find(event.wd);
  if (watched == folders_.end()) return;  // a watch already dropped
  const std::string folder = watched->second;
  if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
    // A folder below reports its own removal or move through its parent.
    if (folder.empty()) lose_root();
    else if (event.mask & IN_IGNORED) forget_watch(event.wd);
    return;
  }
  if (name.empty() || name.starts_with(".")) return;

  const std::string path = join(folder, name);
  note_change(path);
  if (!folder_event) {
    track_writer(path, event.mask);
    return;
  }
  if (event.mask & IN_MOVED_FROM) {
    pending_move_ = MovedFolder{event.cookie, path};
  } else if (event.mask & IN_MOVED_TO) {
    if (completes_move) {
      const std::string from = std::move(pending_move_->path);
      pending_move_.reset();
      renamed(from, path);
    } else {
      watch_below(path, /*report=*/true);  // moved in from outside the notes folder
    }
  } else if (event.mask & IN_CREATE) {
    watch_below(path, /*report=*/true);
  } else if (event.mask & IN_DELETE) {
    take_subtree(path);  // its watch is gone with it
    move_writers(path, nullptr);
  }
}

void NotesWatcher::read_events() {
  while (fd_.valid()) {
    const ssize_t n = calls_.read(fd_.get(), buffer_, sizeof buffer_);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;
      // A descriptor that keeps failing would keep the loop busy: give it up.
      const int error = errno;
      close_watches();
      fail(vardik_lib::os_error_text(error));
      return;
    }
    if (n == 0) break;
    for (ssize_t offset = 0; offset < n && fd_.valid();) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer_ + offset);
      handle(*event, std::string_view(event->name, ::strnlen(event->name, event->len)));
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  // The other half of a move comes right behind the first: whatever is still waiting left.
  resolve_pending_move();
}

void NotesWatcher::report_if_due(Clock::time_point now) {
  auto paths = batch_.take_if_due(now);
  if (!paths) return;
  reported_writing_ = writing_;
  if (listener_.changed) listener_.changed(*paths, writing());
}

}  // namespace vardik_platform
