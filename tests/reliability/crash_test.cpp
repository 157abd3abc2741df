// vardik-invoke killed with SIGKILL at random moments of the commands that write user data,
// on large inputs. After each kill: every note holds its old or its new text, settings.json
// parses, every archive in backups is whole, and a workspace whose restore was cut off is,
// once opened again, either untouched or fully restored. Every command must have been cut
// off in the middle of its write at least once, and must have answered at least once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "reliability/reliability_support.h"

namespace vardik_lib::test {
namespace {

namespace fs = std::filesystem;

std::string random_text(std::mt19937& rng, size_t size) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789 \n-_/.";
  std::string text(size, ' ');
  for (auto& c : text) c = kChars[rng() % (sizeof kChars - 1)];
  return text;
}

// Runs one call in a fresh vardik-invoke and kills it after `delay`; answers whether the
// kill ended it before it answered.
bool run_and_kill(const std::string& line, std::chrono::microseconds delay) {
  InvokeProcess process;
  process.send(line);
  process.close_input();
  std::this_thread::sleep_for(delay);
  process.kill_now();
  const int status = process.wait();
  return WIFSIGNALED(status);
}

// Kills the call the moment `writing` sees its write under way, unless it answers first.
template <typename Writing>
bool run_and_kill_while(const std::string& line, Writing writing) {
  InvokeProcess process;
  process.send(line);
  process.close_input();
  while (!writing() && !process.ended()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  process.kill_now();
  const int status = process.wait();
  return WIFSIGNALED(status);
}

// How long one uninterrupted call takes, so that the kills spread over its whole run.
std::chrono::microseconds full_run(const std::string& line) {
  const auto start = std::chrono::steady_clock::now();
  InvokeProcess process;
  process.send(line);
  process.close_input();
  const std::string answer = process.read_line();
  process.wait();
  EXPECT_TRUE(answer.starts_with("{\"ok\":true")) << answer.substr(0, 300);
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

constexpr int kKillsPerCommand = 24;
// Rounds added for a kind of landing the spread missed: where a kill lands depends on the
// machine's load, and a short write is easily missed.
constexpr int kExtraRounds = 10;

// Kills `kKillsPerCommand` runs at delays spread evenly (with jitter) over 0..130 % of a full
// run. Each command must have been killed while its write was under way (`cut_mid_write`
// finds what such a kill leaves, before `check` clears it) and must have answered before a
// kill. When the spread missed the write, rounds follow that watch for it and kill the
// moment it shows; when every run was killed, rounds follow with a delay of three full runs.
template <typename Before, typename CutMidWrite, typename Check>
void kill_repeatedly(const std::string& what, std::mt19937& rng, Before before, CutMidWrite cut_mid_write,
                     Check check) {
  int killed = 0, mid_write = 0, completed = 0, rounds = 0;
  const auto full = full_run(before());
  const auto round = [&](auto run) {
    const std::string line = before();
    if (run(line)) ++killed;
    else ++completed;
    if (cut_mid_write()) ++mid_write;
    check();
    ++rounds;
  };
  for (int i = 0; i < kKillsPerCommand && !::testing::Test::HasFatalFailure(); ++i) {
    const double share = (i + std::uniform_real_distribution<double>(0, 1)(rng)) / kKillsPerCommand * 1.3;
    const auto delay = std::chrono::microseconds(static_cast<long>(full.count() * share));
    round([&](const std::string& line) { return run_and_kill(line, delay); });
  }
  for (int i = 0; i < kExtraRounds && mid_write == 0 && !::testing::Test::HasFatalFailure(); ++i) {
    round([&](const std::string& line) { return run_and_kill_while(line, cut_mid_write); });
  }
  for (int i = 0; i < kExtraRounds && completed == 0 && !::testing::Test::HasFatalFailure(); ++i) {
    round([&](const std::string& line) { return run_and_kill(line, 3 * full); });
  }
  std::printf("%s: full run %ld ms, %d rounds: %d kills before the answer (%d mid-write), %d completed\n",
              what.c_str(), static_cast<long>(full.count() / 1000), rounds, killed, mid_write, completed);
  std::fflush(stdout);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_GT(mid_write, 0) << what << ": no kill landed while the command was writing";
  EXPECT_GE(killed, mid_write);
  EXPECT_GT(completed, 0) << what << ": every run was killed before its answer";
}

// Hidden leftovers of writes that were cut off (".name.tmp-…", ".name.partial-…").
std::vector<fs::path> hidden_leftovers(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") && (name.find(".tmp-") != std::string::npos || name.find(".partial-") != std::string::npos)) {
      found.push_back(entry.path());
    }
  }
  return found;
}

int remove_hidden_leftovers(const fs::path& folder) {
  const auto found = hidden_leftovers(folder);
  std::error_code ec;
  for (const auto& path : found) fs::remove(path, ec);
  return static_cast<int>(found.size());
}

// A kill during a write leaves the write's hidden temporary file in `folder`.
auto left_a_write_in(fs::path folder) {
  return [folder = std::move(folder)] { return !hidden_leftovers(folder).empty(); };
}

class CrashTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string ws = dir.path().string() + "/ws";
  InProcess app;
  std::mt19937 rng{20261215};

  void SetUp() override { ASSERT_EQ(app.call("init_workspace", {{"workspacePath", ws}})["ok"], true); }
};

TEST_F(CrashTest, SaveNoteLeavesOldOrNewText) {
  const std::string texts[2] = {"---\nid: a\n---\n\n" + random_text(rng, 4 << 20),
                                "---\nid: b\n---\n\n" + random_text(rng, 4 << 20)};
  const fs::path note = ws + "/notes/big/n.md";
  write_file(note, texts[0]);
  int current = 0, leftovers = 0;
  kill_repeatedly(
      "save_note", rng,
      [&] {
        return call_line("save_note", {{"workspacePath", ws}, {"filePath", "big/n.md"}, {"content", texts[1 - current]}});
      },
      left_a_write_in(note.parent_path()),
      [&] {
        const std::string now = read_file(note);
        ASSERT_TRUE(now == texts[0] || now == texts[1]) << "note holds " << now.size() << " bytes of neither text";
        current = now == texts[1];
        leftovers += remove_hidden_leftovers(note.parent_path());
      });
  std::printf("save_note: %d temporary files left by kills\n", leftovers);
  std::fflush(stdout);
}

TEST_F(CrashTest, SaveWorkspaceSettingsLeavesParsableOldOrNew) {
  json settings[2];
  for (int k = 0; k < 2; ++k) {
    settings[k] = {{"theme", k ? "dark" : "light"}, {"autoSaveInterval", 30 + k}};
    for (int i = 0; i < 25000; ++i) settings[k]["recent"].push_back("/home/user/notes/folder-" + std::to_string(i + k));
  }
  int current = 0;
  ASSERT_EQ(app.call("save_workspace_settings", {{"workspacePath", ws}, {"settings", settings[0]}})["ok"], true);
  kill_repeatedly(
      "save_workspace_settings", rng,
      [&] { return call_line("save_workspace_settings", {{"workspacePath", ws}, {"settings", settings[1 - current]}}); },
      left_a_write_in(ws),
      [&] {
        const json read = app.call("read_workspace_settings", {{"workspacePath", ws}});
        ASSERT_EQ(read["ok"], true) << read.dump().substr(0, 300);
        ASSERT_TRUE(read["value"] == settings[0] || read["value"] == settings[1]);
        current = read["value"] == settings[1];
        remove_hidden_leftovers(ws);
      });
}

// Locks and permanently decrypts in turn: each kill leaves the plain note or a locked note
// that opens to the same body.
TEST_F(CrashTest, LockAndPermanentDecryptLeaveOneWholeForm) {
  const std::string body = random_text(rng, 4 << 20);
  const std::string plain = "---\nid: c\ntitle: Big\n---\n\n" + body + "\n";
  const fs::path note = ws + "/notes/n.md";
  write_file(note, plain);
  const json args = {{"workspacePath", ws}, {"filePath", "n.md"}, {"password", "pw"}};
  const auto is_locked = [&] { return read_file(note).find("encrypted: true") != std::string::npos; };

  // The text a permanent decryption writes, made once in a copy.
  std::string decrypted;
  {
    TempDir scratch;
    const std::string other = scratch.path().string();
    write_file(other + "/notes/n.md", plain);
    const json copy_args = {{"workspacePath", other}, {"filePath", "n.md"}, {"password", "pw"}};
    ASSERT_EQ(app.call("lock_note", copy_args)["ok"], true);
    ASSERT_EQ(app.call("permanently_decrypt_note", copy_args)["ok"], true);
    decrypted = read_file(other + "/notes/n.md");
  }

  for (const std::string command : {"lock_note", "permanently_decrypt_note"}) {
    const bool locking = command == "lock_note";
    kill_repeatedly(
        command, rng,
        [&] {
          // Each round starts from the form the command takes.
          if (locking) {
            write_file(note, plain);
          } else if (!is_locked()) {
            write_file(note, plain);
            EXPECT_EQ(app.call("lock_note", args)["ok"], true) << "relock";
          }
          return call_line(command, args);
        },
        left_a_write_in(note.parent_path()),
        [&] {
          const std::string now = read_file(note);
          if (!is_locked()) {
            ASSERT_TRUE(now == plain || now == decrypted) << "plain note of " << now.size() << " bytes is neither";
          } else {
            const json opened = app.call("unlock_note", args);
            ASSERT_EQ(opened["ok"], true) << opened.dump().substr(0, 300);
            const std::string text = opened["value"];
            ASSERT_TRUE(text == body + "\n") << "opened " << text.size() << " bytes, expected " << body.size() + 1;
          }
          remove_hidden_leftovers(note.parent_path());
        });
  }
}

// A workspace of many notes and a few large files that do not compress.
void fill_workspace(const std::string& ws, std::mt19937& rng, const std::string& version, int notes) {
  for (int i = 0; i < notes; ++i) {
    write_file(ws + "/notes/f" + std::to_string(i % 20) + "/n" + std::to_string(i) + ".md",
               "---\nid: " + std::to_string(i) + "\n---\n\n" + version + " " + random_text(rng, 2000));
  }
  for (int i = 0; i < 3; ++i) {
    std::string bytes(2 << 20, '\0');
    for (auto& b : bytes) b = static_cast<char>(rng());
    write_file(ws + "/images/big-" + std::to_string(i) + ".png", bytes);
  }
}

bool archive_is_whole(const fs::path& zip) {
  return run_argv({"unzip", "-tqq", zip.string()}, "").exit_code == 0;
}

TEST_F(CrashTest, CreateBackupNeverLeavesAnIncompleteArchive) {
  fill_workspace(ws, rng, "v1", 1500);
  const fs::path target = ws + "/backups/b.zip";
  int leftovers = 0;
  kill_repeatedly(
      "create_backup", rng,
      [&] { return call_line("create_backup", {{"workspacePath", ws}, {"backupPath", target.string()}}); },
      left_a_write_in(ws + "/backups"),
      [&] {
        for (const auto& entry : fs::directory_iterator(ws + "/backups")) {
          if (entry.path().extension() == ".zip") {
            ASSERT_TRUE(archive_is_whole(entry.path())) << entry.path();
          }
        }
        leftovers += remove_hidden_leftovers(ws + "/backups");
      });
  EXPECT_TRUE(archive_is_whole(target));
  std::printf("create_backup: %d partial files left by kills (hidden, never listed)\n", leftovers);
  std::fflush(stdout);
}

TEST_F(CrashTest, InterruptedRestoreIsUndoneOrFinishedOnOpening) {
  // The restore's temporary copy of the archive goes here, to count the copies kills leave.
  const std::string tmp = dir.path().string() + "/tmp";
  fs::create_directories(tmp);
  ScopedEnv tmpdir("TMPDIR", tmp.c_str());
  // The archive holds version 2 of every note plus notes the workspace lacks.
  const std::string source = dir.path().string() + "/source";
  fill_workspace(source, rng, "v2", 1000);
  const std::string archive = dir.path().string() + "/b.zip";
  ASSERT_EQ(app.call("create_backup", {{"workspacePath", source}, {"backupPath", archive}})["ok"], true);

  const std::string original = dir.path().string() + "/original";
  fill_workspace(original, rng, "v1", 700);
  ASSERT_EQ(app.call("init_workspace", {{"workspacePath", original}})["ok"], true);
  const auto visible = [](const std::string& relative) { return !relative.starts_with("."); };
  const auto reset = [&] {
    std::error_code ec;
    fs::remove_all(ws, ec);
    fs::copy(original, ws, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
  };
  reset();
  const Snapshot untouched = snapshot_tree(ws, visible);
  ASSERT_EQ(app.call("restore_backup", {{"workspacePath", ws}, {"backupPath", archive}})["ok"], true);
  const Snapshot restored = snapshot_tree(ws, visible);
  ASSERT_NE(untouched, restored);

  int halfway = 0, moving = 0;
  kill_repeatedly(
      "restore_backup", rng,
      [&] {
        reset();
        return call_line("restore_backup", {{"workspacePath", ws}, {"backupPath", archive}});
      },
      [&] {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(ws, ec)) {
          if (entry.path().filename().string().starts_with(".vardik-restore-")) return true;
        }
        return false;
      },
      [&] {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(ws, ec)) {
          if (!entry.path().filename().string().starts_with(".vardik-restore-")) continue;
          ++halfway;
          moving += fs::exists(entry.path() / "moves");  // cut off while moving files into place
        }
        // Opening the workspace again settles what the kill cut off.
        ASSERT_EQ(app.call("init_workspace", {{"workspacePath", ws}})["ok"], true);
        const Snapshot now = snapshot_tree(ws, visible);
        ASSERT_TRUE(now == untouched || now == restored) << "the workspace is half restored";
        for (const auto& entry : fs::directory_iterator(ws)) {
          ASSERT_FALSE(entry.path().filename().string().starts_with(".vardik-restore-")) << entry.path();
        }
      });
  std::printf("restore_backup: %d kills left a staging folder behind, %d of them while moving files; "
              "%zu temporary archive copies left\n", halfway, moving, list_names(tmp).size());
  std::fflush(stdout);
  // The copy loses its name as soon as it is made: a kill leaves nothing in the temp folder.
  EXPECT_TRUE(list_names(tmp).empty());
}

}  // namespace
}  // namespace vardik_lib::test
