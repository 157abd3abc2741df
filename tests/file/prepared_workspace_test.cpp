// Workspaces someone else prepared, through vardik-invoke: links where the program writes
// on its own, and FIFOs, devices and sockets where a command reads. Every call answers,
// nothing outside the workspace changes, and only pictures leave in an export.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/process.h"

namespace vardik_lib::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// root/ws is the workspace, root/outside holds another program's files.
struct Prepared {
  // Members initialise in declaration order, so `dir` has to stay first: `root` is read from it,
  // and `ws` and `outside` are built from `root`.
  TempDir dir;
  fs::path root = dir.path();
  fs::path ws = root / "ws";
  fs::path outside = root / "outside";

  Prepared() {
    // The folders exist before any command runs because the tests plant links, FIFOs and sockets
    // in them, and none of those calls creates a missing parent folder.
    for (const char* folder : {"notes", "assets", "backups", "images"}) fs::create_directories(ws / folder);
    write_file(outside / "theirs.json", "{\"their\": \"settings\"}");
    write_file(outside / "theirs.db", "their database");
  }
};

struct Call {
  std::string cmd;
  json args;
};

// The envelopes of the calls. A regression that blocks must fail the test, not hang it:
// the run is killed after a bound far above what the calls take.
std::vector<json> run_calls(const std::vector<Call>& calls) {
  // Each call becomes one line of JSON on standard input, and the n-th output line is taken as the
  // answer to the n-th call. The calls of one list share a process and see what earlier ones
  // wrote.
  std::string input;
  for (const Call& call : calls) input += json{{"cmd", call.cmd}, {"args", call.args}}.dump() + "\n";
  // When the 120 seconds run out, `timeout` ends with a non-zero status, so the exit code check
  // below reports the hang.
  const ProcessResult run = run_argv({"timeout", "-s", "KILL", "120", VARDIK_INVOKE_PATH}, input);
  EXPECT_EQ(run.exit_code, 0) << "vardik-invoke did not finish: " << run.err;
  std::vector<json> answers;
  for (const std::string& line : output_lines(run.out)) answers.push_back(json::parse(line));
  EXPECT_EQ(answers.size(), calls.size());
  // A wrong number of answers has already been recorded as a failure. Resizing keeps the callers'
  // fixed indexes in range, with null values in the missing places.
  answers.resize(calls.size());
  return answers;
}

// An empty string stands for success, so one comparison checks both that a call failed and with
// which text.
std::string error_of(const json& answer) { return answer.value("ok", true) ? "" : answer.value("error", ""); }

// Each case plants one link and then makes the same three calls. The first two concern
// settings.json and the last app.db, so a bad link must stop only the calls that would write
// through it.
TEST(PreparedWorkspace, OwnFilesAreNotWrittenThroughLinksLeadingOut) {
  struct Case {
    std::string name;
    std::string file;                         // settings.json or app.db
    std::function<void(const Prepared&)> plant;
    std::string destination;                  // where the link leads, below root; "" for a link that stays inside
  };
  // The returned function captures both strings by value because it runs long after this call has
  // ended. The target goes into the link as given, so "../outside/new.db" is resolved from the
  // link's own folder, ws, and leads to root/outside/new.db.
  const auto link = [](std::string target, std::string name) {
    return [target, name](const Prepared& at) { fs::create_symlink(target, at.ws / name); };
  };
  const Case cases[] = {
      {"settings to a file", "settings.json", link("../outside/theirs.json", "settings.json"), "outside/theirs.json"},
      {"settings nowhere yet", "settings.json", link("../outside/new.json", "settings.json"), "outside/new.json"},
      {"settings through two links", "settings.json",
       [](const Prepared& at) {
         // The first hop, settings.json to notes/hop.json, stays inside; only the second leaves.
         // Looking at the first target alone would miss it, and the refusal must name the final
         // file, not the hop.
         fs::create_symlink((at.outside / "theirs.json").string(), at.ws / "notes/hop.json");
         fs::create_symlink("notes/hop.json", at.ws / "settings.json");
       },
       "outside/theirs.json"},
      {"index to a database", "app.db", link("../outside/theirs.db", "app.db"), "outside/theirs.db"},
      {"index nowhere yet", "app.db", link("../outside/new.db", "app.db"), "outside/new.db"},
      {"settings inside", "settings.json",
       [](const Prepared& at) {
         // Here the link's target already exists, while "index inside" points to a notes/index.db
         // that does not exist yet. Both must work, since staying inside is what counts.
         write_file(at.ws / "notes/s.json", "{}");
         fs::create_symlink("notes/s.json", at.ws / "settings.json");
       },
       ""},
      {"index inside", "app.db", link("notes/index.db", "app.db"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepared at;
    c.plant(at);
    const json ws = at.ws.string();
    const auto answers = run_calls({
        {"init_workspace", {{"workspacePath", ws}}},
        {"save_workspace_settings", {{"workspacePath", ws}, {"settings", {{"theme", "mine"}}}}},
        {"init_db", {{"workspacePath", ws}}},
    });
    // The destination is expected in resolved form: a link holding "../outside/new.json" is
    // reported as root/outside/new.json, without the "..". The text is not used when the link
    // stays inside.
    const std::string refusal = "Refusing to write through a link that leads outside the workspace: " +
                                (at.ws / c.file).string() + " -> " + (at.root / c.destination).string();
    const bool settings = c.file == "settings.json";
    if (c.destination.empty()) {
      for (const json& answer : answers) EXPECT_EQ(error_of(answer), "") << answer;
      // The write has to go to the link's target. Renaming a finished file over the link itself
      // would leave a regular file here and the old content in notes.
      EXPECT_TRUE(fs::is_symlink(at.ws / c.file));
      // The database check gives the length 16 explicitly because the SQLite header ends in a NUL
      // byte, which a plain C string would drop.
      if (settings) EXPECT_EQ(read_file(at.ws / "notes/s.json"), "{\n  \"theme\": \"mine\"\n}");
      else EXPECT_TRUE(read_file(at.ws / "notes/index.db").starts_with(std::string("SQLite format 3\0", 16)));
    } else {
      // With settings.json leading out, calls 0 and 1 are refused and init_db still succeeds; with
      // app.db leading out it is the reverse.
      EXPECT_EQ(error_of(answers[0]), settings ? refusal : "");
      EXPECT_EQ(error_of(answers[1]), settings ? refusal : "");
      EXPECT_EQ(error_of(answers[2]), settings ? "" : refusal);
    }
    EXPECT_EQ(read_file(at.outside / "theirs.json"), "{\"their\": \"settings\"}");
    EXPECT_EQ(read_file(at.outside / "theirs.db"), "their database");
    // The names are compared as well as the contents, because writing through a link to a file
    // that does not exist would create new.json or new.db here and leave the other two files
    // untouched.
    EXPECT_EQ(list_names(at.outside), (std::vector<std::string>{"theirs.db", "theirs.json"}));
  }
}

// A unix socket's file: it stays after the socket is closed.
void make_socket_file(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // A failed ASSERT returns from this function only, and needs it to return void. The calling test
  // goes on, with the failure recorded.
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The comparison is strict so that one byte of the zeroed `sun_path` remains after the copy and
  // ends the path with a NUL.
  ASSERT_LT(path.native().size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.native().size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// Each kind takes the place of a note, the settings, the index and an image at once, and one run
// then sends fourteen calls. The checks below go by position in that list, so a call added in the
// middle shifts them all.
TEST(PreparedWorkspace, SpecialFilesAnswerAtOnce) {
  struct Kind {
    std::string name;
    std::function<void(const fs::path&)> make;
  };
  // Each kind goes wrong differently when opened plainly for reading: a FIFO waits for a writer,
  // /dev/zero never reaches an end, and a socket file cannot be opened at all.
  const Kind kinds[] = {
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"socket", make_socket_file},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    Prepared at;
    // Short names: a socket's path must fit its address.
    for (const char* name : {"notes/x.md", "settings.json", "app.db", "images/x.png"}) kind.make(at.ws / name);
    // An ordinary note that refers to the special image, so the asset scan has a readable note to
    // work on beside the unreadable one.
    write_file(at.ws / "notes/ok.md", "---\nid: ok\n---\n\n![](images/x.png)\n");
    const json ws = at.ws.string();
    const json note = {{"workspacePath", ws}, {"filePath", "x.md"}};
    const std::string html = "<p>a</p><img src=\"images/x.png\">";
    const auto answers = run_calls({
        {"read_note", note},
        {"save_note", {{"workspacePath", ws}, {"filePath", "x.md"}, {"content", "new"}}},
        {"lock_note", {{"workspacePath", ws}, {"filePath", "x.md"}, {"password", "pw"}}},
        {"unlock_note", {{"workspacePath", ws}, {"filePath", "x.md"}, {"password", "pw"}}},
        {"read_encrypted_note", note},
        {"permanently_decrypt_note", {{"workspacePath", ws}, {"filePath", "x.md"}, {"password", "pw"}}},
        {"export_markdown", {{"workspacePath", ws}, {"filePath", "x.md"}, {"exportPath", (at.root / "x.md").string()}}},
        {"read_workspace_settings", {{"workspacePath", ws}}},
        {"init_workspace", {{"workspacePath", ws}}},
        {"save_workspace_settings", {{"workspacePath", ws}, {"settings", json::object()}}},
        {"init_db", {{"workspacePath", ws}}},
        {"get_orphaned_assets", {{"workspacePath", ws}}},
        {"export_html", {{"content", html}, {"workspacePath", ws}, {"exportPath", (at.root / "x.html").string()}}},
        {"export_pdf_file", {{"workspacePath", ws}, {"content", html}, {"exportPath", (at.root / "x.pdf").string()}}},
    });
    const bool leads_out = kind.name == "link to /dev/zero";
    // The expected text depends on both the kind and the name. A FIFO at app.db gives "Not a
    // regular file (.../app.db)"; the /dev/zero link there gives the refusal ending in "->
    // /dev/zero".
    const auto refused = [&](const std::string& name) {
      const std::string path = (at.ws / name).string();
      return leads_out && (name == "settings.json" || name == "app.db")
                 ? "Refusing to write through a link that leads outside the workspace: " + path + " -> /dev/zero"
                 : "Not a regular file (" + path + ")";
    };
    // A note leading out is refused before anything is opened there; only save_note writes first.
    const std::string note_file = (at.ws / "notes/x.md").string();
    // Index 1 is save_note. For the /dev/zero link it expects "Refusing to write through a link",
    // and the other note calls "Refusing to read through a link".
    const auto note_error = [&](size_t i) {
      if (!leads_out) return "Not a regular file (" + note_file + ")";
      return std::string("Refusing to ") + (i == 1 ? "write" : "read") +
             " through a link that leads outside the workspace: " + note_file + " -> /dev/zero";
    };
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(error_of(answers[i]), note_error(i)) << i;
    // Reading the settings gives the same text for all three kinds, the link included; only the
    // calls that write settings.json name the link.
    EXPECT_EQ(error_of(answers[7]), "Not a regular file (" + (at.ws / "settings.json").string() + ")");
    EXPECT_EQ(error_of(answers[8]), refused("settings.json"));
    EXPECT_EQ(error_of(answers[9]), refused("settings.json"));
    EXPECT_EQ(error_of(answers[10]), refused("app.db"));
    // The scan passes the entry over; the exports leave the image out.
    for (size_t i = 11; i < answers.size(); ++i) EXPECT_EQ(error_of(answers[i]), "") << answers[i];
    EXPECT_EQ(read_file(at.root / "x.html").find("data:"), std::string::npos);
    EXPECT_NE(read_file(at.ws / "export_debug.log").find("[export_pdf_file] image skipped: "), std::string::npos);
    // The refused export_markdown must not leave an empty or partial target behind.
    EXPECT_FALSE(fs::exists(at.root / "x.md"));
  }
  // /dev/zero must still be a character device after all the calls, not a regular file put in its
  // place. The `struct` keyword is needed because the function `stat` hides the type's name.
  struct stat zero {};
  ASSERT_EQ(::stat("/dev/zero", &zero), 0);
  EXPECT_TRUE(S_ISCHR(zero.st_mode));
}

TEST(PreparedWorkspace, ExportsCarryNoWorkspaceFileThatIsNotAPicture) {
  Prepared at;
  const json ws = at.ws.string();
  write_file(at.ws / "notes/private.md", "---\nid: p\n---\n\nprivate words\n");
  // Only the eight signature bytes are PNG here, and "rest" is filler. The content decides, not
  // the extension: this file is embedded, while fake.png, which lacks the signature, is not.
  write_file(at.ws / "images/real.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
  write_file(at.ws / "images/fake.png", "not a picture");
  // Paths with a leading slash are looked up from the workspace folder, and bare names are found
  // in images, as the log lines expected below show.
  const std::string html =
      "<img src=\"/notes/private.md\" style=\"display:none\"><img src=\"/settings.json\"><img src=\"/app.db\">"
      "<img src=\"fake.png\"><img src=\"real.png\">";
  // The first two calls create settings.json and app.db, so the exports meet existing files and
  // skip them for their content, not because they are missing.
  const auto answers = run_calls({
      {"init_workspace", {{"workspacePath", ws}}},
      {"init_db", {{"workspacePath", ws}}},
      {"export_html", {{"content", html}, {"workspacePath", ws}, {"exportPath", (at.root / "a.html").string()}}},
      {"export_pdf_to_file", {{"workspacePath", ws}, {"content", html}, {"exportPath", (at.root / "b.html").string()}}},
      {"export_pdf_file", {{"workspacePath", ws}, {"content", html}, {"exportPath", (at.root / "c.pdf").string()}}},
  });
  for (const json& answer : answers) EXPECT_EQ(error_of(answer), "") << answer;
  for (const char* name : {"a.html", "b.html"}) {
    const std::string document = read_file(at.root / name);
    // Everything before the real picture must appear unchanged: the four refused tags keep their
    // `src` as written, and no content takes its place.
    EXPECT_NE(document.find(html.substr(0, html.find("<img src=\"real.png\">"))), std::string::npos) << name;
    EXPECT_NE(document.find("<img src=\"data:image/png;base64,iVBORw0KGgpyZXN0\">"), std::string::npos) << name;
  }
  // The log has to give the reason for each skipped file, which shows that it was found and
  // judged, not overlooked.
  const std::string log = read_file(at.ws / "export_debug.log");
  for (const char* name : {"notes/private.md", "settings.json", "app.db", "images/fake.png"}) {
    EXPECT_NE(log.find("[export_pdf_file] image skipped: Not an image (" + (at.ws / name).string() + ")"),
              std::string::npos)
        << name << "\n"
        << log;
  }
}

}  // namespace
}  // namespace vardik_lib::test
