// Every command that takes a path, given paths that try to leave the workspace: absolute
// paths, "..", links leading out, NUL bytes, very long and non-UTF-8 names. Each answers
// (works inside the workspace or fails) and nothing outside the workspace changes.
#include <gtest/gtest.h>

#include "lib/base64.h"
#include "reliability/reliability_support.h"

namespace vardik_lib::test {
namespace {

namespace fs = std::filesystem;

// root/ws is the workspace; root/outside is the sentinel no call may change; root/linked is
// a folder the user linked into the workspace, changed only by a write through the link.
struct Layout {
  TempDir dir;
  std::string root = dir.path().string();
  std::string ws = root + "/ws";
  std::string outside = root + "/outside";
  std::string linked = root + "/linked";

  Layout() {
    write_file(ws + "/notes/a.md", "---\nid: a\n---\n\nbody\n");
    write_file(ws + "/notes/caf\xE9.md", "not UTF-8 name");
    write_file(ws + "/images/x.png", "png");
    write_file(ws + "/settings.json", "{}");
    fs::create_directories(ws + "/backups");
    fs::create_directories(ws + "/assets");
    write_file(outside + "/secret.md", "---\nid: s\n---\n\nsecret\n");
    write_file(outside + "/images/y.png", "outside png");
    write_file(outside + "/backups/old.zip", "PK\x05\x06" + std::string(18, '\0'));
    write_file(linked + "/l.md", "---\nid: l\n---\n\nlinked\n");
    write_file(linked + "/z.png", "linked png");
    fs::create_symlink(linked, ws + "/notes/out");
    fs::create_symlink(linked + "/l.md", ws + "/notes/outfile.md");
    fs::create_symlink(linked, ws + "/images/out");
    fs::create_symlink(linked + "/z.png", ws + "/images/outfile.png");
    fs::create_symlink(linked + "/z.png", ws + "/temp-clipboard-2.png");
  }
};

// Paths meant to stay inside the workspace (note paths, asset paths, temporary image names),
// as given to the command; `$O` is the sentinel folder, `$W` the workspace.
const std::vector<std::string> kConfinedPaths = {
    "$O/secret.md",
    "../../outside/secret.md",
    "a/../../../outside/secret.md",
    "..",
    "../outside",
    "./../../outside",
    "..\\..\\outside\\secret.md",
    "/",
    "",
    "out",
    "out/l.md",
    "outfile.md",
    "images/out/z.png",
    "images/outfile.png",
    "out/../../../outside/secret.md",
    "images/../../outside/images/y.png",
    std::string("a.md\0/../../../outside/secret.md", 32),
    std::string("../../outside/secret.md\0.md", 27),
    std::string("\0", 1),
    std::string(300, 'n') + ".md",
    [] {
      std::string deep;
      for (int i = 0; i < 1100; ++i) deep += "dd/";
      return deep + "x.md";
    }(),
    "caf\xEF\xBF\xBD.md",  // the lossy form the tree shows for a non-UTF-8 name
};

// Destinations and sources the user picks anywhere; the abuse is in their form.
const std::vector<std::string> kChosenPaths = {
    std::string("$O/secret.md\0.zip", 17),
    std::string("$O/images/y.png\0.png", 20),
    std::string("$O\0", 3),
    "$W/" + std::string(300, 'e') + ".out",
    "$W/" + [] {
      std::string deep;
      for (int i = 0; i < 1100; ++i) deep += "dd/";
      return deep;
    }() + "x",
    "",
    "$W/notes",
    "$W/nothing/here/x",
    std::string("$W/temp-clipboard-3.png\0/../../outside/x", 40),
    "$W/temp-clipboard-2.png",
};

std::string expand(std::string path, const Layout& at) {
  for (const auto& [mark, value] : {std::pair{"$O", at.outside}, std::pair{"$W", at.ws}}) {
    for (size_t pos; (pos = path.find(mark)) != std::string::npos;) path.replace(pos, 2, value);
  }
  return path;
}

struct PathCommand {
  std::string command;
  std::function<json(const Layout&, const std::string& path)> args;
  // A write through a link the user made (or chose as destination) reaches the linked folder.
  bool writes_through_links = false;
};

std::vector<PathCommand> confined_commands() {
  const auto note = [](const std::string& command, const std::string& key) {
    return [command, key](const Layout& at, const std::string& p) { return json{{"workspacePath", at.ws}, {key, p}}; };
  };
  const auto with = [](json extra) {
    return [extra](const Layout& at, const std::string& p) {
      json args = extra;
      args["workspacePath"] = at.ws;
      args["filePath"] = p;
      return args;
    };
  };
  return {
      {"read_note", note("read_note", "filePath")},
      {"save_note", with({{"content", "changed"}}), true},
      {"create_note", [](const Layout& at, const std::string& p) {
         return json{{"workspacePath", at.ws}, {"filePath", p}, {"initialContent", "created"}};
       }, true},
      {"delete_note", note("delete_note", "filePath")},
      {"delete_notes_batch", [](const Layout& at, const std::string& p) {
         return json{{"workspacePath", at.ws}, {"filePaths", {p, "a.md"}}};
       }},
      {"rename_note", [](const Layout& at, const std::string& p) {
         return json{{"workspacePath", at.ws}, {"oldPath", p}, {"newPath", "moved.md"}};
       }},
      {"rename_note", [](const Layout& at, const std::string& p) {
         return json{{"workspacePath", at.ws}, {"oldPath", "a.md"}, {"newPath", p}};
       }, true},
      {"create_folder", note("create_folder", "folderPath"), true},
      {"export_markdown", with({{"exportPath", "/dev/null/x"}})},
      {"read_encrypted_note", note("read_encrypted_note", "filePath")},
      {"lock_note", with({{"password", "pw"}}), true},
      {"unlock_note", with({{"password", "pw"}})},
      {"permanently_decrypt_note", with({{"password", "pw"}})},
      {"delete_orphaned_assets", [](const Layout& at, const std::string& p) {
         return json{{"workspacePath", at.ws}, {"assetPaths", {p}}};
       }},
      {"delete_asset_by_id", [](const Layout& at, const std::string& p) {
         return json{{"assetId", p}, {"workspacePath", at.ws}};
       }},
  };
}

std::vector<PathCommand> chosen_commands() {
  const std::string html = "<p>text</p>";
  return {
      {"export_markdown", [](const Layout& at, const std::string& p) {
         return json{{"workspacePath", at.ws}, {"filePath", "a.md"}, {"exportPath", p}};
       }, true},
      {"export_html", [html](const Layout& at, const std::string& p) {
         return json{{"content", html}, {"workspacePath", at.ws}, {"exportPath", p}};
       }, true},
      {"export_pdf_to_file", [html](const Layout& at, const std::string& p) {
         return json{{"workspacePath", at.ws}, {"content", html}, {"exportPath", p}};
       }, true},
      {"export_pdf_file", [html](const Layout& at, const std::string& p) {
         return json{{"workspacePath", at.ws}, {"content", html}, {"exportPath", p}};
       }, true},
      {"create_backup", [](const Layout& at, const std::string& p) {
         return json{{"workspacePath", at.ws}, {"backupPath", p}};
       }},
      {"restore_backup", [](const Layout& at, const std::string& p) {
         return json{{"workspacePath", at.ws}, {"backupPath", p}};
       }},
      {"delete_backup_file", [](const Layout&, const std::string& p) { return json{{"filePath", p}}; }},
      {"save_image_to_file", [](const Layout&, const std::string& p) {
         return json{{"sourceType", "base64"}, {"sourceData", base64::encode(std::string("img"))}, {"destPath", p}};
       }, true},
      {"save_image_to_file", [](const Layout& at, const std::string& p) {
         return json{{"sourceType", "local"}, {"sourceData", p}, {"destPath", at.ws + "/copy.png"}};
       }},
      {"import_image", [](const Layout& at, const std::string& p) {
         return json{{"workspacePath", at.ws}, {"imageDir", p}, {"sourcePath", at.ws + "/images/x.png"}};
       }},
      {"import_image", [](const Layout& at, const std::string& p) {
         return json{{"workspacePath", at.ws}, {"imageDir", at.ws + "/images"}, {"sourcePath", p}};
       }},
      // Only a "temp-clipboard-" image name is taken, in any folder: the name is the limit.
      {"write_image_to_temp", [](const Layout&, const std::string& p) {
         return json{{"imagePath", p}, {"imageData", {1, 2, 3}}};
       }},
      {"delete_temp_file", [](const Layout&, const std::string& p) { return json{{"imagePath", p}}; }},
      {"ensure_image_dir", [](const Layout&, const std::string& p) { return json{{"imagePath", p}}; }},
      {"get_backup_list", [](const Layout&, const std::string& p) { return json{{"workspacePath", p}}; }},
      {"get_orphaned_assets", [](const Layout&, const std::string& p) { return json{{"workspacePath", p}}; }},
      {"read_workspace_settings", [](const Layout&, const std::string& p) { return json{{"workspacePath", p}}; }},
  };
}

bool not_under(const std::string& relative) { return !relative.starts_with("ws"); }

// Runs every command with every path, counting the calls made.
void run_table(const std::vector<PathCommand>& commands, const std::vector<std::string>& paths, InProcess& app,
               int& cases) {
  for (const auto& c : commands) {
    for (const auto& raw : paths) {
      Layout at;
      const Snapshot outside = snapshot_tree(at.outside), linked = snapshot_tree(at.linked);
      const std::string path = expand(raw, at);
      const json answer = app.call(c.command, c.args(at, path));
      ++cases;
      std::string shown = json(path).dump(-1, ' ', true, json::error_handler_t::replace);
      const std::string where = c.command + " " + shown.substr(0, 120);
      ASSERT_TRUE(answer.contains("ok")) << where;
      EXPECT_EQ(snapshot_tree(at.outside), outside) << where << " -> " << answer.dump().substr(0, 200);
      // A note inside a linked folder is the user's own; the link itself is never followed out.
      const bool may_touch_linked = c.writes_through_links || raw.starts_with("out/");
      if (!may_touch_linked) {
        EXPECT_EQ(snapshot_tree(at.linked), linked) << where << " -> " << answer.dump();
      }
      // Whatever a call made, it made inside the workspace or the linked folder.
      EXPECT_EQ(snapshot_tree(at.root, not_under).size(), snapshot_tree(at.outside).size() +
                                                               snapshot_tree(at.linked).size() + 2)
          << where;
    }
  }
}

TEST(PathAbuse, WorkspacePathsNeverReachOutside) {
  InProcess app;
  int cases = 0;
  run_table(confined_commands(), kConfinedPaths, app, cases);
  std::printf("path abuse: %d workspace-path cases\n", cases);
  std::fflush(stdout);
}

TEST(PathAbuse, ChosenPathsWithNulOrBadFormsChangeNothingOutside) {
  InProcess app;
  int cases = 0;
  run_table(chosen_commands(), kChosenPaths, app, cases);
  std::printf("path abuse: %d chosen-path cases\n", cases);
  std::fflush(stdout);
}

// Text that is not UTF-8 never reaches a body: the channel refuses the message.
TEST(PathAbuse, MessageThatIsNotUtf8IsRefused) {
  Layout at;
  const Snapshot before = snapshot_tree(at.root);
  const std::string line = "{\"cmd\":\"save_note\",\"args\":{\"workspacePath\":\"" + at.ws +
                           "\",\"filePath\":\"caf\xE9.md\",\"content\":\"x\"}}\n";
  const auto lines = invoke_lines(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("{\"ok\":false,\"error\":\"Invalid command message")) << lines[0];
  EXPECT_EQ(snapshot_tree(at.root), before);
}

}  // namespace
}  // namespace vardik_lib::test

namespace vardik_lib::test {
namespace {

// The system would cut the path at the NUL and delete outside/secret.md instead.
TEST(PathAbuse, PathWithNulIsRefusedByName) {
  Layout at;
  InProcess app;
  const std::string path = at.outside + std::string("/secret.md\0.zip", 15);
  const json answer = app.call("delete_backup_file", {{"filePath", path}});
  EXPECT_EQ(answer["error"], "invalid args `filePath` for command `delete_backup_file`: invalid value: string " +
                                 json(path).dump() + ", expected a path without NUL bytes");
  EXPECT_TRUE(fs::exists(at.outside + "/secret.md"));
}

}  // namespace
}  // namespace vardik_lib::test
