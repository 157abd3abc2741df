/*
 * Checks locking, reading, unlocking and permanent decryption of notes against real files in
 * temporary workspaces. Most tests join JSON calls into one run of the vardik-invoke program,
 * compare the answer envelopes and then the bytes on disk. The calls of a batch act on the same
 * files in turn, so their order is part of the test. Tests with injected write faults or races
 * call lock_note and permanently_decrypt_note directly, because the fault settings belong to the
 * test's own process and would not reach a child. Those settings are shared state and must be
 * cleared before the next step.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "commands/crypto/lock_note.h"
#include "commands/crypto/unlock_note.h"
#include "commands/file/note_files.h"
#include "lib/atomic_file.h"
#include "lib/file_descriptor.h"
#include "support/process.h"

namespace vardik_lib::commands::crypto {
namespace {

using nlohmann::json;
using test::read_file;
using test::write_file;

// A workspace with a notes folder and one vardik-invoke run per batch of calls.
class Workspace {
 public:
  // An absolute name replaces the whole path, as operator/ of std::filesystem defines, so
  // note("/etc/hostname") is the real system file. Tests that use such names must not write
  // through this path.
  std::filesystem::path note(const std::string& name) const { return dir_.path() / "notes" / name; }
  std::string root() const { return dir_.path().string(); }

  static std::string call(const std::string& cmd, const json& args) {
    // dump() escapes line breaks inside strings, so a call stays on one line and the trailing
    // newline separates it from the next call.
    return json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
  }
  json args(const std::string& file, const char* password = nullptr) const {
    json a{{"workspacePath", root()}, {"filePath", file}};
    // Only a null pointer leaves the password out. An empty string is still sent as an empty
    // password, which one of the round trips needs.
    if (password) a["password"] = password;
    return a;
  }
  // The envelopes of the calls, in order.
  static std::vector<json> run(const std::string& input, const std::string& program = VARDIK_INVOKE_PATH) {
    std::vector<json> out;
    const test::ProcessResult result = test::run_process(program, input);
    std::istringstream lines(result.out);
    // The program answers one envelope per line, so the n-th element belongs to the n-th call. A
    // line that is not JSON makes json::parse throw, while a missing answer only makes the vector
    // shorter. Tests that index several answers therefore assert the size first.
    for (std::string line; std::getline(lines, line);) out.push_back(json::parse(line));
    return out;
  }

 private:
  test::TempDir dir_;
};

// The value member is present even when a command has nothing to return: ok(nullptr) expects a
// JSON null, not an absent member.
json ok(const json& value) { return json{{"ok", true}, {"value", value}}; }
json error(const std::string& text) { return json{{"ok", false}, {"error", text}}; }

TEST(NoteEncryptionCommands, LockUnlockAndPermanentlyDecryptRoundTrip) {
  struct Case {
    const char* what;
    // plaintext is the body unlock_note returns; decrypted is the whole file after permanent
    // decryption. Line feeds after the closing delimiter are not part of the body, but a carriage
    // return is, so the CRLF body starts with "\r\n". Decryption writes the front matter with LF
    // line ends and adds one LF after the body: "netstat -ano\n" ends the file as "netstat
    // -ano\n\n". A note without front matter comes back with an empty one.
    std::string note, password, plaintext, decrypted;
  } const cases[] = {
      {"LF note", "---\nid: 7\ntitle: Ports\n---\nnetstat -ano\n", "pw", "netstat -ano\n",
       "---\nid: 7\ntitle: Ports\n---\nnetstat -ano\n\n"},
      {"CRLF note", "---\r\nid: 7\r\n---\r\nipconfig /all\r\n", "pw", "\r\nipconfig /all\r\n",
       "---\nid: 7\n---\n\r\nipconfig /all\r\n\n"},
      {"CJK text and password", "---\ntitle: \xE7\xAB\xAF\xE5\x8F\xA3\n---\n\n\xE6\x9F\xA5\xE7\x9C\x8B \xF0\x9F\x94\x90\n",
       "\xE5\xAF\x86\xE7\xA0\x81", "\xE6\x9F\xA5\xE7\x9C\x8B \xF0\x9F\x94\x90\n",
       "---\ntitle: \xE7\xAB\xAF\xE5\x8F\xA3\n---\n\xE6\x9F\xA5\xE7\x9C\x8B \xF0\x9F\x94\x90\n\n"},
      {"empty body, empty password", "---\nid: 1\n---\n", "", "", "---\nid: 1\n---\n\n"},
      {"no front matter", "ls -la\n", "pw", "ls -la\n", "---\n---\nls -la\n\n"},
      // The mark stays first and the front matter behind it stays a front matter.
      {"LF note behind a byte-order mark", "\xEF\xBB\xBF---\nid: 7\ntitle: bom\n---\n# Title\n", "pw", "# Title\n",
       "\xEF\xBB\xBF---\nid: 7\ntitle: bom\n---\n# Title\n\n"},
      {"CRLF note behind a byte-order mark", "\xEF\xBB\xBF---\r\nid: 7\r\n---\r\nipconfig /all\r\n", "pw",
       "\r\nipconfig /all\r\n", "\xEF\xBB\xBF---\nid: 7\n---\n\r\nipconfig /all\r\n\n"},
      {"a byte-order mark and no front matter", "\xEF\xBB\xBFls -la\n", "pw", "ls -la\n",
       "\xEF\xBB\xBF---\n---\nls -la\n\n"},
      {"another tool's front matter",
       "---\nid: 7\nweight: 3\nintro: |\n  two\n  lines\n# kept\ntags:\n  - a\nauthors:\n  - github: x\n---\nls\n", "pw",
       "ls\n", "---\nid: 7\nweight: 3\nintro: |\n  two\n  lines\n# kept\ntags:\n  - a\nauthors:\n  - github: x\n---\nls\n\n"},
  };
  for (const auto& c : cases) {
    Workspace ws;
    write_file(ws.note("sub/n.md"), c.note);
    // Permanent decryption comes last because it removes the encryption the calls before it rely
    // on. That it succeeds also shows that both unlock calls left the note locked. The password
    // "wrong" differs from every password in the table.
    const auto answers = Workspace::run(
        Workspace::call("lock_note", ws.args("sub/n.md", c.password.c_str())) +
        Workspace::call("read_encrypted_note", ws.args("sub/n.md")) +
        Workspace::call("read_note", ws.args("sub/n.md")) +
        Workspace::call("unlock_note", ws.args("sub/n.md", c.password.c_str())) +
        Workspace::call("unlock_note", ws.args("sub/n.md", "wrong")) +
        Workspace::call("permanently_decrypt_note", ws.args("sub/n.md", c.password.c_str())));
    // This has to stop the test, since the lines below index up to answers[5].
    ASSERT_EQ(answers.size(), 6u) << c.what;
    EXPECT_EQ(answers[0], ok(nullptr)) << c.what;
    const json& read = answers[1]["value"];
    EXPECT_EQ(read["encrypted"], true) << c.what;
    // The salt is stored without base64 padding: 16 bytes give 22 characters, where padding would
    // make it 24.
    EXPECT_EQ(read["encryption_meta"]["salt"].get<std::string>().size(), 22u) << c.what;
    // The note's own fields stay readable in the locked note's front matter.
    if (c.note.find("id: 7") != std::string::npos) {
      EXPECT_NE(read["frontmatter"].get<std::string>().find("id: 7"), std::string::npos) << c.what;
      EXPECT_EQ(answers[2]["value"]["frontmatter"], read["frontmatter"]) << c.what;
    }
    // For a locked note read_note answers a fixed placeholder in place of the stored ciphertext.
    EXPECT_EQ(answers[2]["value"]["content"], "[ENCRYPTED]") << c.what;
    EXPECT_EQ(answers[3], ok(c.plaintext)) << c.what;
    EXPECT_EQ(answers[4], error("Invalid password or corrupted data")) << c.what;
    EXPECT_EQ(answers[5], ok(nullptr)) << c.what;
    EXPECT_EQ(read_file(ws.note("sub/n.md")), c.decrypted) << c.what;
    // A second name here would be a temporary file left by one of the two replacements.
    EXPECT_EQ(test::list_names(ws.note("sub")), std::vector<std::string>{"n.md"}) << c.what;
  }
}

TEST(NoteEncryptionCommands, ReadEncryptedNoteAnswersSortedKeys) {
  Workspace ws;
  write_file(ws.note("plain.md"), "---\nid: 7\n---\nB\n");
  write_file(ws.note("bare.md"), "B\n");
  // The line "encrypted: true" alone makes a note count as encrypted for reading. This one has no
  // salt and a one-letter nonce, so it could not be decrypted, yet its fields are reported as they
  // stand.
  write_file(ws.note("locked.md"), "---\nnonce: n\nencrypted: true\n---\nQUJD\n");
  const auto answers = Workspace::run(Workspace::call("read_encrypted_note", ws.args("plain.md")) +
                                      Workspace::call("read_encrypted_note", ws.args("bare.md")));
  ASSERT_EQ(answers.size(), 2u);
  // Member order is checked on the envelope's text: parsing would sort it anyway.
  const auto locked = test::run_process(VARDIK_INVOKE_PATH, Workspace::call("read_encrypted_note", ws.args("locked.md")));
  // Fields the note lacks appear as null instead of being left out. The front matter text begins
  // right after the opening dashes, hence its leading "\n", while raw holds the complete file.
  EXPECT_EQ(locked.out,
            R"({"ok":true,"value":{"content":"QUJD\n","encrypted":true,"encryption_meta":{"argon2_memory_kib":null,)"
            R"("argon2_parallelism":null,"argon2_time_cost":null,"cipher":null,"encrypted":true,)"
            R"("encryption_version":null,"kdf":null,"nonce":"n","salt":null},)"
            R"("frontmatter":"\nnonce: n\nencrypted: true\n","raw":"---\nnonce: n\nencrypted: true\n---\nQUJD\n"}})"
            "\n");
  EXPECT_EQ(answers[0], ok({{"content", "B\n"}, {"encrypted", false}, {"encryption_meta", nullptr},
                            {"frontmatter", "\nid: 7\n"}, {"raw", "---\nid: 7\n---\nB\n"}}));
  EXPECT_EQ(answers[1], ok({{"content", "B\n"}, {"encrypted", false}, {"encryption_meta", nullptr},
                            {"frontmatter", ""}, {"raw", "B\n"}}));
}

// Every failure of unlocking, in the order the checks run; each leaves the file as it was.
TEST(NoteEncryptionCommands, UnlockFailuresComeInOrderAndChangeNothing) {
  Workspace ws;
  write_file(ws.note("good.md"), "---\nid: 1\n---\nsecret\n");
  ASSERT_EQ(Workspace::run(Workspace::call("lock_note", ws.args("good.md", "pw")))[0], ok(nullptr));
  const std::string locked = read_file(ws.note("good.md"));
  // The offsets skip the labels: "salt: " has 6 characters and "nonce: " has 7. The cases below
  // need genuine values so that each one passes the earlier checks and fails at the one it is
  // meant for.
  const std::string salt = locked.substr(locked.find("salt: ") + 6, 22);
  const std::string nonce = locked.substr(locked.find("nonce: ") + 7, 16);
  // The first "---\n" opens the file, so the search runs from the end to find the closing
  // delimiter.
  const std::string ciphertext = locked.substr(locked.rfind("---\n") + 4);

  struct Case {
    // Empty content means that no file is written for the case. Several rows break two rules to
    // pin the order of the checks: no-salt.md lacks the nonce as well but answers "Missing salt",
    // and empty-salt.md has both values empty but reports the salt. A field with an empty value
    // counts as present, so it fails on its length and not as missing.
    std::string file, content, expected;
  } const cases[] = {
      {"../good.md", "", "Invalid note path: ../good.md"},
      {"a/../../good.md", "", "Invalid note path: a/../../good.md"},
      {"/etc/hostname", "", "Invalid note path: /etc/hostname"},
      {"missing.md", "", "No such file or directory (os error 2)"},
      {"latin1.md", "---\nencrypted: true\n---\ncaf\xE9", "stream did not contain valid UTF-8"},
      {"bare.md", "no front matter\n", "Note is not encrypted"},
      {"upper.md", "---\nencrypted: TRUE\nsalt: " + salt + "\nnonce: " + nonce + "\n---\n" + ciphertext,
       "Note is not encrypted"},
      {"in-body.md", "---\nid: 1\n---\nencrypted: true\nsalt: x\n", "Note is not encrypted"},
      {"no-salt.md", "---\nencrypted: true\n---\n" + ciphertext, "Missing salt"},
      {"no-nonce.md", "---\nencrypted: true\nsalt: " + salt + "\n---\n" + ciphertext, "Missing nonce"},
      {"empty-salt.md", "---\nencrypted: true\nsalt:\nnonce:\n---\n" + ciphertext,
       "Invalid salt base64: salt too short (0 characters, minimum 4)"},
      {"empty-nonce.md", "---\nencrypted: true\nsalt: " + salt + "\nnonce:\n---\n" + ciphertext,
       "Invalid nonce length: 0"},
      {"good.md", locked, "Invalid password or corrupted data"},
  };
  std::string input;
  for (const auto& c : cases) {
    // Without this guard the path cases would write outside the notes folder, and "/etc/hostname"
    // would name the system's own file.
    if (!c.content.empty()) write_file(ws.note(c.file), c.content);
    input += Workspace::call("unlock_note", ws.args(c.file, "wrong"));
    input += Workspace::call("permanently_decrypt_note", ws.args(c.file, "wrong"));
  }
  const auto answers = Workspace::run(input);
  ASSERT_EQ(answers.size(), 2 * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Each case made two calls, so case i owns answers 2i (unlock) and 2i + 1 (permanent
    // decryption): case 3, missing.md, is answered by 6 and 7. Both commands must give the same
    // error.
    EXPECT_EQ(answers[2 * i], error(cases[i].expected)) << cases[i].file;
    EXPECT_EQ(answers[2 * i + 1], error(cases[i].expected)) << cases[i].file;
    if (!cases[i].content.empty()) {
      EXPECT_EQ(read_file(ws.note(cases[i].file)), cases[i].content) << cases[i].file;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(ws.note("missing.md")));
}

TEST(NoteEncryptionCommands, DecryptsDespiteEditedMetaAndTrailingSpace) {
  Workspace ws;
  write_file(ws.note("n.md"), "---\nid: 1\n---\nsecret\n");
  ASSERT_EQ(Workspace::run(Workspace::call("lock_note", ws.args("n.md", "pw")))[0], ok(nullptr));
  std::string text = read_file(ws.note("n.md"));
  // Unlocking must depend on none of these four fields. A key derived with the edited memory cost
  // of 8 would differ from the one used for locking, and decryption would fail.
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"cipher: aes-256-gcm", "cipher: none"},
           {"kdf: argon2id", "kdf: md5"},
           {"argon2_memory_kib: 65536", "argon2_memory_kib: 8"},
           {"encryption_version: 1", "encryption_version: 99"}}) {
    // If lock_note no longer wrote one of these lines, find would return npos and replace would
    // throw, so the test cannot pass without making the edit.
    text.replace(text.find(from), from.size(), to);
  }
  // White space after the ciphertext, CR and tab included, has to be dropped before decoding.
  write_file(ws.note("n.md"), text + "\r\n\n  \t\n");
  EXPECT_EQ(Workspace::run(Workspace::call("unlock_note", ws.args("n.md", "pw")))[0], ok("secret\n"));
}

TEST(NoteEncryptionCommands, LockRefusesWithoutWriting) {
  Workspace ws;
  write_file(ws.note("twice.md"), "---\nid: 1\n---\nbody\n");
  ASSERT_EQ(Workspace::run(Workspace::call("lock_note", ws.args("twice.md", "pw")))[0], ok(nullptr));
  struct Case {
    // As above, empty content means that nothing is written. The twice.md row reads the file after
    // the first lock, so the comparison at the end proves that the second attempt did not encrypt
    // it again.
    std::string file, content, expected;
  } const cases[] = {
      {"twice.md", read_file(ws.note("twice.md")), std::string(kAlreadyEncrypted)},
      {"dashes.md", "---\ntitle: a---b\n---\nbody\n", std::string(kMalformedFrontMatter)},
      {"six.md", "------\nbody\n", std::string(kMalformedFrontMatter)},
      {"missing.md", "", "No such file or directory (os error 2)"},
      {"dir.md", "", "Is a directory (os error 21)"},
      {"../twice.md", "", "Invalid note path: ../twice.md"},
  };
  // A directory under a note's name makes the read fail, not the path check, so the system's own
  // error text is expected.
  std::filesystem::create_directories(ws.note("dir.md"));
  std::string input;
  for (const auto& c : cases) {
    if (!c.content.empty()) write_file(ws.note(c.file), c.content);
    input += Workspace::call("lock_note", ws.args(c.file, "pw"));
  }
  const auto answers = Workspace::run(input);
  ASSERT_EQ(answers.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(answers[i], error(cases[i].expected)) << cases[i].file;
    if (!cases[i].content.empty()) {
      EXPECT_EQ(read_file(ws.note(cases[i].file)), cases[i].content) << cases[i].file;
    }
  }
  // The exact list shows two things: the refused calls left no temporary file, and missing.md was
  // not created.
  EXPECT_EQ(test::list_names(ws.note("")),
            (std::vector<std::string>{"dashes.md", "dir.md", "six.md", "twice.md"}));
}

// Locking through a link must not leave the plaintext in the file the link points to.
TEST(NoteEncryptionCommands, LinkedNoteIsReplacedWhereItLives) {
  Workspace ws;
  write_file(ws.note("real.md"), "---\nid: 1\n---\nsecret\n");
  // The target is relative, so it is resolved from the folder that holds the link.
  std::filesystem::create_symlink("real.md", ws.note("link.md"));
  const auto answers = Workspace::run(Workspace::call("lock_note", ws.args("link.md", "pw")));
  ASSERT_EQ(answers[0], ok(nullptr));
  // Renaming a new file over the link itself would turn it into a regular file and leave real.md
  // in plaintext. The link must survive and its target must change.
  EXPECT_TRUE(std::filesystem::is_symlink(ws.note("link.md")));
  EXPECT_EQ(read_file(ws.note("real.md")).find("secret"), std::string::npos);
  EXPECT_EQ(Workspace::run(Workspace::call("permanently_decrypt_note", ws.args("link.md", "pw")))[0], ok(nullptr));
  EXPECT_TRUE(std::filesystem::is_symlink(ws.note("link.md")));
  EXPECT_EQ(read_file(ws.note("real.md")), "---\nid: 1\n---\nsecret\n\n");
}

// A write that fails at any step leaves the note as it was and no temporary file behind.
TEST(NoteEncryptionCommands, FailedWriteKeepsTheOriginal) {
  // Each entry makes one step of the replacement fail: writing the data, flushing it to disk, or
  // moving the new file into place.
  const std::pair<const char*, WriteFaults> faults[] = {
      {"write", {.fail_write_at = 1}}, {"fsync", {.fail_fsync_at = 1}}, {"rename", {.fail_rename_at = 1}}};
  for (const auto& [step, fault] : faults) {
    Workspace ws;
    const std::string plain = "---\nid: 1\n---\nbody\n";
    write_file(ws.note("n.md"), plain);
    ::chmod(ws.note("n.md").c_str(), 0600);

    set_write_faults(fault);
    EXPECT_EQ(lock_note(ws.root(), "n.md", "pw"), fail("Input/output error (os error 5)")) << step;
    // The fault has to be cleared here, or it would still be set for the lock below that must
    // succeed.
    clear_write_faults();
    EXPECT_EQ(read_file(ws.note("n.md")), plain) << step;

    // A successful lock gives the second half its starting point, as permanent decryption needs a
    // locked note.
    ASSERT_TRUE(lock_note(ws.root(), "n.md", "pw")) << step;
    const std::string locked = read_file(ws.note("n.md"));
    set_write_faults(fault);
    EXPECT_EQ(permanently_decrypt_note(ws.root(), "n.md", "pw"), fail("Input/output error (os error 5)")) << step;
    clear_write_faults();
    EXPECT_EQ(read_file(ws.note("n.md")), locked) << step;
    EXPECT_EQ(test::list_names(ws.note("")), std::vector<std::string>{"n.md"}) << step;

    ASSERT_TRUE(permanently_decrypt_note(ws.root(), "n.md", "pw")) << step;
    struct stat info {};
    ::stat(ws.note("n.md").c_str(), &info);
    // The mode was set to 0600 before the first lock, so this shows that it survives both
    // replacements. A new file created with default permissions would usually be readable by
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << step;
  }
}

// Another program's write between the command's read and its replacement is kept: the
// command swaps back and answers that the note changed.
TEST(NoteEncryptionCommands, WriteMeanwhileIsKept) {
  const std::string theirs = "theirs\n";
  using Command = Status (*)(std::string_view, std::string_view, std::string_view);
  const std::pair<const char*, Command> commands[] = {{"lock", lock_note}, {"decrypt", permanently_decrypt_note}};
  // InPlace keeps the same file and changes its bytes, while ByRename puts a different file under
  // the note's name. The command has to notice both.
  enum class Write { InPlace, ByRename, AppendedAfterSwap };  // the last through a descriptor opened before
  const std::pair<const char*, Write> races[] = {
      {"in place", Write::InPlace}, {"by a rename", Write::ByRename}, {"after the swap", Write::AppendedAfterSwap}};
  // Two modes, two commands and three races make 12 combinations. The two without an exchange that
  // append after the swap are skipped, which leaves 10.
  for (const bool no_exchange : {false, true}) {
    for (const auto& [name, command] : commands) {
      for (const auto& [what, race] : races) {
        if (no_exchange && race == Write::AppendedAfterSwap) continue;  // the gap only a swap closes
        SCOPED_TRACE(std::string(name) + ", " + what + (no_exchange ? ", no exchange" : ""));
        Workspace ws;
        write_file(ws.note("n.md"), "---\nid: 1\n---\nbody\n");
        // Permanent decryption can only be raced on a note that is already locked.
        if (command == permanently_decrypt_note) {
          ASSERT_TRUE(lock_note(ws.root(), "n.md", "pw"));
        }
        const std::string before = read_file(ws.note("n.md"));
        // The descriptor stays bound to the file opened here, whatever name that file has later.
        // After the swap a write through it lands in the old note, which no longer carries the
        // name n.md.
        FileDescriptor held(::open(ws.note("n.md").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        WriteFaults seam{.no_exchange = no_exchange};
        if (race == Write::InPlace) seam.before_rename = [&] { write_file(ws.note("n.md"), theirs); };
        if (race == Write::ByRename) {
          seam.before_rename = [&] {
            // Written in the same folder and then renamed, so the other program's file takes the
            // name in one step and .theirs is gone before the folder is listed.
            write_file(ws.note(".theirs"), theirs);
            std::filesystem::rename(ws.note(".theirs"), ws.note("n.md"));
          };
        }
        if (race == Write::AppendedAfterSwap) {
          // "theirs\n" is 7 bytes long. A failed assertion returns only from this lambda, so the
          // command still runs to its end.
          seam.after_swap = [&] { ASSERT_EQ(::write(held.get(), theirs.data(), theirs.size()), 7); };
        }
        set_write_faults(seam);
        const Status answer = command(ws.root(), "n.md", "pw");
        // The hooks hold references to ws and held, so they must be removed before this round's
        // locals are destroyed.
        clear_write_faults();
        EXPECT_EQ(answer, fail(std::string(file::kNoteChangedOnDisk)));
        // An append after the swap went into the old file, so swapping back must bring up the old
        // text with the addition: for lock, the original note followed by "theirs\n". In the other
        // two races the other program's text replaced everything.
        EXPECT_EQ(read_file(ws.note("n.md")), race == Write::AppendedAfterSwap ? before + theirs : theirs);
        EXPECT_EQ(test::list_names(ws.note("")), std::vector<std::string>{"n.md"});
      }
    }
  }
}

// The same through the real program: a file-size limit makes the replacement's write fail.
TEST(NoteEncryptionCommands, FailedWriteThroughTheProgramKeepsTheOriginal) {
  Workspace ws;
  // The 3000 characters make both the plain and the locked text larger than the limit set below.
  const std::string plain = "---\nid: 1\n---\n" + std::string(3000, 'x') + "\n";
  write_file(ws.note("n.md"), plain);
  const std::string lock = Workspace::call("lock_note", ws.args("n.md", "pw"));
  // The script lies in the workspace root and not in notes, so it does not show up in the listing
  // at the end.
  const std::string limited = ws.root() + "/limited.sh";
  // Ignoring XFSZ carries over exec, so a write past the limit returns an error instead of killing
  // the program. One unit of ulimit -f is 512 or 1024 bytes depending on the shell, both well
  // below the note's size. The answer still gets out because the limit does not apply to pipes.
  write_file(limited, std::string("#!/bin/sh\ntrap '' XFSZ\nulimit -f 1\nexec ") + VARDIK_INVOKE_PATH + "\n");
  ::chmod(limited.c_str(), 0700);

  EXPECT_EQ(Workspace::run(lock, limited)[0], error("File too large (os error 27)"));
  EXPECT_EQ(read_file(ws.note("n.md")), plain);

  // Locked without the limit, so that the next call fails on writing the decrypted note and not
  // earlier.
  ASSERT_EQ(Workspace::run(lock)[0], ok(nullptr));
  const std::string locked = read_file(ws.note("n.md"));
  EXPECT_EQ(Workspace::run(Workspace::call("permanently_decrypt_note", ws.args("n.md", "pw")), limited)[0],
            error("File too large (os error 27)"));
  EXPECT_EQ(read_file(ws.note("n.md")), locked);
  EXPECT_EQ(test::list_names(ws.note("")), std::vector<std::string>{"n.md"});
}

}  // namespace
}  // namespace vardik_lib::commands::crypto
