// 10,000 commands in a row through one vardik-invoke on a 10,000-note workspace: every call
// answers, and the resident memory after the run is what it was after the first calls.
#include <gtest/gtest.h>

#include <random>

#include "reliability/reliability_support.h"

namespace vardik_lib::test {
namespace {

constexpr int kNotes = 10000;
constexpr int kCalls = 10000;
// Allocator slack and caches may settle a little; a leak of even 1 KB a call would be 10 MB.
constexpr long kGrowthBoundKib = 4096;

std::string note_path(int n) {
  return "category-" + std::to_string(n % 100) + "/sub-" + std::to_string(n / 100 % 7) + "/note-" +
         std::to_string(n) + ".md";
}

// The generator of the tree benchmark: 100 x 7 folders, notes of about 2 KB.
void generate_workspace(const std::string& ws) {
  std::string body;
  for (int i = 0; i < 19; ++i) {
    body += "sudo ip route add 10.0.0.0/8 via 192.0.2.1 dev eth0 metric 100 # route through the lab gateway\n";
  }
  for (int n = 0; n < kNotes; ++n) {
    write_file(ws + "/notes/" + note_path(n), "---\nid: note-" + std::to_string(n) + "\ntitle: Note " +
                                                  std::to_string(n) + "\ntags: [bench]\n---\n\n" + body);
  }
  std::filesystem::create_directories(ws + "/backups");
  std::filesystem::create_directories(ws + "/assets");
}

// A mix of what the window sends while someone works: reads, saves, settings, tree listings,
// refused calls and unknown names.
std::string nth_call(int i, const std::string& ws, std::mt19937& rng) {
  const int n = static_cast<int>(rng() % kNotes);
  switch (i % 10) {
    case 0:
    case 1:
    case 2: return call_line("read_note", {{"workspacePath", ws}, {"filePath", note_path(n)}});
    case 3:
      return call_line("save_note", {{"workspacePath", ws}, {"filePath", note_path(n)},
                                     {"content", "---\nid: note-" + std::to_string(n) + "\n---\n\nsaved " +
                                                     std::to_string(i) + "\n" + std::string(1500, 's')}});
    case 4: return call_line("read_workspace_settings", {{"workspacePath", ws}});
    case 5: return call_line("save_workspace_settings", {{"workspacePath", ws}, {"settings", {{"n", i}}}});
    case 6: return call_line("read_note", {{"workspacePath", ws}, {"filePath", "../escape.md"}});
    case 7: return call_line("get_backup_list", {{"workspacePath", ws}});
    case 8:
      return i % 500 == 8 ? call_line("get_file_tree", {{"workspacePath", ws}})
                          : call_line("read_encrypted_note", {{"workspacePath", ws}, {"filePath", note_path(n)}});
    default: return "{\"cmd\":\"no_such_command\",\"args\":{}}\n";
  }
}

TEST(Load, TenThousandCallsKeepMemoryFlat) {
  TempDir dir;
  const std::string ws = dir.path().string() + "/ws";
  generate_workspace(ws);
  std::mt19937 rng(17);
  InvokeProcess invoke;
  long first_kib = 0, start_kib = 0;
  int answered = 0;
  for (int i = 0; i < kCalls; ++i) {
    invoke.send(nth_call(i, ws, rng));
    const std::string line = invoke.read_line();
    ASSERT_TRUE(line.starts_with("{\"ok\":")) << "call " << i << ": " << line.substr(0, 200);
    ++answered;
    // The start is taken once every kind of call has run a few times (first-use caches filled).
    if (i == 0) first_kib = invoke.rss_kib();
    if (i == 999) start_kib = invoke.rss_kib();
  }
  const long end_kib = invoke.rss_kib();
  std::printf("load: %d calls on %d notes, RSS %ld KiB after the first call, %ld KiB after 1,000, %ld KiB after %d\n",
              answered, kNotes, first_kib, start_kib, end_kib, kCalls);
  std::fflush(stdout);
  ASSERT_GT(start_kib, 0);
  EXPECT_LE(end_kib - start_kib, kGrowthBoundKib);
}

}  // namespace
}  // namespace vardik_lib::test
