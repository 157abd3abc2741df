// The notes watcher's benchmark driver (bench/watch/notes_watch.sh).
//   vardik-watch-probe time NOTES ROUNDS
//     per round, in alternating order: a plain walk of every folder below NOTES (what listing
//     them costs) and setting up the watcher on them; one line "walk_us watch_us watches"
//   vardik-watch-probe rest NOTES with|without
//     sets up the watcher (or not), stays at rest for 2 s, then prints one line
//     "rss_kb pss_kb cpu_ms_at_rest watches_in_kernel marks_added connectors_added" with the
//     process's own memory (smaps_rollup) and the kernel's inotify marks and connectors
//     added since it started (their slab caches, shared with others: a rough count)
//   vardik-watch-probe latency NOTES ROUNDS
//     per round: one note rewritten, until its batch; the first note of 1,000 folders
//     rewritten at once, until the batch holding the last; the same spread over 1.5 s, until
//     the first batch; one line "one_note_ms all_at_once_ms spread_first_ms"
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/notes_watcher.h"

namespace {

using Clock = std::chrono::steady_clock;
using vardik_platform::NotesWatcher;

long long micros(Clock::duration d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); }

// Every folder below `root`, listed the way the watcher lists them, without watching.
size_t walk(const std::string& root) {
  size_t folders = 0;
  std::deque<std::string> pending{root};
  while (!pending.empty()) {
    const std::string folder = std::move(pending.front());
    pending.pop_front();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) continue;
    ++folders;
    while (const dirent* item = ::readdir(dir)) {
      if (item->d_type == DT_DIR && std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0) {
        pending.push_back(folder + "/" + item->d_name);
      }
    }
    ::closedir(dir);
  }
  return folders;
}

NotesWatcher::Listener quiet_listener() {
  return {[](const vardik_platform::ChangedPaths&, const std::vector<std::string>&) {}, [](const std::string& error) {
            std::fprintf(stderr, "watch failed: %s\n", error.c_str());
          }};
}

long long smaps_field(const char* name) {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string key;
  long long value = 0;
  while (in >> key) {
    if (key == std::string(name) + ":") {
      in >> value;
      return value;
    }
    in.ignore(1 << 12, '\n');
  }
  return -1;
}

long long slab_objects(const char* cache) {
  std::ifstream in(std::string("/sys/kernel/slab/") + cache + "/objects");
  long long objects = -1;
  in >> objects;
  return objects;
}

// The watches the kernel holds for a descriptor, from its fdinfo.
int kernel_watches(int fd) {
  if (fd < 0) return 0;
  std::ifstream in("/proc/self/fdinfo/" + std::to_string(fd));
  std::string line;
  int watches = 0;
  while (std::getline(in, line)) watches += line.starts_with("inotify wd:");
  return watches;
}

long long cpu_ms() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// The watcher's loop, as the window runs it, for `limit` or until `done`.
void run(NotesWatcher& watcher, Clock::duration limit, const std::function<bool()>& done = {}) {
  const auto end = Clock::now() + limit;
  while (!(done && done())) {
    const auto now = Clock::now();
    if (now >= end) return;
    auto wait = end - now;
    if (const auto due = watcher.due_at()) wait = std::min<Clock::duration>(wait, *due - now);
    pollfd fd{watcher.fd(), POLLIN, 0};
    const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
    if (::poll(&fd, watcher.fd() >= 0 ? 1 : 0, std::max(ms, 0)) > 0) watcher.read_events();
    watcher.report_if_due();
  }
}

int time_setup(const std::string& notes, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    long long walk_us = 0, watch_us = 0;
    size_t watches = 0;
    for (int half = 0; half < 2; ++half) {
      if ((half == 0) == (round % 2 == 0)) {
        const auto t0 = Clock::now();
        walk(notes);
        walk_us = micros(Clock::now() - t0);
      } else {
        NotesWatcher watcher(notes, quiet_listener());
        const auto t0 = Clock::now();
        watcher.start();
        watch_us = micros(Clock::now() - t0);
        watches = watcher.watch_count();
      }
    }
    std::printf("%lld %lld %zu\n", walk_us, watch_us, watches);
  }
  return 0;
}

int at_rest(const std::string& notes, bool with) {
  const long long marks_before = slab_objects("inotify_inode_mark");
  const long long connectors_before = slab_objects("fsnotify_mark_connector");
  NotesWatcher watcher(notes, quiet_listener());
  if (with) watcher.start();
  const long long cpu_before = cpu_ms();
  run(watcher, std::chrono::seconds(2));
  const long long cpu = cpu_ms() - cpu_before;
  std::printf("%lld %lld %lld %d %lld %lld\n", smaps_field("Rss"), smaps_field("Pss"), cpu, kernel_watches(watcher.fd()),
              slab_objects("inotify_inode_mark") - marks_before,
              slab_objects("fsnotify_mark_connector") - connectors_before);
  return 0;
}

int latency(const std::string& notes, int rounds) {
  // The first note of every folder: a burst across the whole tree.
  std::vector<std::string> burst;
  std::deque<std::string> pending{""};
  while (!pending.empty() && burst.size() < 1000) {
    const std::string folder = std::move(pending.front());
    pending.pop_front();
    DIR* dir = ::opendir((notes + "/" + folder).c_str());
    if (dir == nullptr) continue;
    bool taken = false;
    while (const dirent* item = ::readdir(dir)) {
      const std::string name = item->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = folder.empty() ? name : folder + "/" + name;
      if (item->d_type == DT_DIR) pending.push_back(path);
      else if (!taken && name.ends_with(".md")) burst.push_back(path), taken = true;
    }
    ::closedir(dir);
  }
  if (burst.empty()) return 1;

  std::vector<vardik_platform::ChangedPaths> batches;
  NotesWatcher watcher(notes, {[&](const vardik_platform::ChangedPaths& paths, const std::vector<std::string>&) { batches.push_back(paths); }, {}});
  watcher.start();
  const auto rewrite = [&](const std::string& path, int round) {
    std::ofstream(notes + "/" + path, std::ios::app) << "round " << round << "\n";
  };
  // Events lost (a report of anything changed) count as the last one seen.
  const auto seen_all = [&](std::set<std::string>& seen) {
    bool everything = false;
    for (const auto& batch : batches) {
      if (batch) seen.insert(batch->begin(), batch->end());
      else everything = true;
    }
    batches.clear();
    return everything || seen.contains(burst.back());
  };
  for (int round = 0; round < rounds; ++round) {
    batches.clear();
    const auto t0 = Clock::now();
    rewrite(burst.front(), round);
    run(watcher, std::chrono::seconds(5), [&] { return !batches.empty(); });
    const long long one_ms = micros(Clock::now() - t0) / 1000;
    run(watcher, std::chrono::milliseconds(600));  // nothing left over

    // All at once: until the batch holding the last of them.
    batches.clear();
    const auto t1 = Clock::now();
    for (const std::string& path : burst) rewrite(path, round);
    std::set<std::string> seen;
    run(watcher, std::chrono::seconds(10), [&] { return seen_all(seen); });
    const long long burst_ms = micros(Clock::now() - t1) / 1000;
    run(watcher, std::chrono::milliseconds(600));

    // Spread over 1.5 s, never quiet for long: the first batch comes while they go on.
    batches.clear();
    const auto t2 = Clock::now();
    long long first_ms = -1;
    for (size_t i = 0; i < burst.size(); ++i) {
      rewrite(burst[i], round);
      run(watcher, t2 + std::chrono::microseconds(1500) * (i + 1) - Clock::now());
      if (first_ms < 0 && !batches.empty()) first_ms = micros(Clock::now() - t2) / 1000;
    }
    seen.clear();
    run(watcher, std::chrono::seconds(10), [&] { return seen_all(seen); });
    std::printf("%lld %lld %lld\n", one_ms, burst_ms, first_ms);
    run(watcher, std::chrono::milliseconds(600));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc == 4 && mode == "time") return time_setup(argv[2], std::atoi(argv[3]));
  if (argc == 4 && mode == "rest") return at_rest(argv[2], std::string(argv[3]) == "with");
  if (argc == 4 && mode == "latency") return latency(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: vardik-watch-probe time|latency NOTES ROUNDS | rest NOTES with|without\n");
  return 2;
}
