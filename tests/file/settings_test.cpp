// settings.json: its exact text form, how it is read back, and the workspace skeleton.
#include <gtest/gtest.h>

#include "commands/file/settings_file.h"
#include "commands/file/workspace.h"
#include "lib/atomic_file.h"
#include "support/temp_dir.h"

namespace vardik_lib::commands::file {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;
using Json = nlohmann::json;

// Keys are in sorted order and there is no newline after the last brace. The tests compare whole
// files with this text, so a changed default has to be changed here too.
constexpr const char* kDefaultSettings =
    "{\n"
    "  \"autoSaveInterval\": 30,\n"
    "  \"backupCount\": 10,\n"
    "  \"imageSavePath\": null,\n"
    "  \"language\": \"zh\",\n"
    "  \"lastOpenedPath\": null,\n"
    "  \"theme\": \"sakura-spring\"\n"
    "}";

TEST(SettingsText, ExactForm) {
  struct Case {
    const char* received;  // JSON as the page sends it
    const char* written;
  };
  const Case cases[] = {
      {R"({"theme":"a","language":"en","autoSaveInterval":5})",
       "{\n  \"autoSaveInterval\": 5,\n  \"language\": \"en\",\n  \"theme\": \"a\"\n}"},
      // Nested objects are sorted too; arrays keep their order.
      {R"({"z":{"b":1,"a":[3,{"y":0,"x":1}]}})",
       "{\n  \"z\": {\n    \"a\": [\n      3,\n      {\n        \"x\": 1,\n        \"y\": 0\n      }\n    ],\n"
       "    \"b\": 1\n  }\n}"},
      // Byte order: upper case before lower case, non-ASCII after both.
      {R"({"é":1,"b":2,"B":3,"中":4})", "{\n  \"B\": 3,\n  \"b\": 2,\n  \"é\": 1,\n  \"中\": 4\n}"},
      {R"({"i":30,"f":2.5,"g":30.0,"n":-7,"e":1e3})",
       "{\n  \"e\": 1000.0,\n  \"f\": 2.5,\n  \"g\": 30.0,\n  \"i\": 30,\n  \"n\": -7\n}"},
      {R"({"o":{},"a":[]})", "{\n  \"a\": [],\n  \"o\": {}\n}"},
      {R"({"s":"q\"b\\c\nü\u0001"})", "{\n  \"s\": \"q\\\"b\\\\c\\nü\\u0001\"\n}"},
      {"[1,2]", "[\n  1,\n  2\n]"},
      {"null", "null"},
  };
  for (const Case& c : cases) {
    auto text = settings_text(Json::parse(c.received));
    ASSERT_TRUE(text) << c.received;
    EXPECT_EQ(*text, c.written) << c.received;
  }
  // Ties the defaults built in code to the text that the workspace tests below expect on disk.
  EXPECT_EQ(*settings_text(default_workspace_settings()), kDefaultSettings);
}

TEST(SettingsText, ParsedBack) {
  struct Case {
    std::string bytes;
    bool ok;
    std::string value_or_error;  // the value's compact JSON, or the error's start
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF\xEF\xBB\xBF{\"a\":1}", true, R"({"a":1})"},
      {"  [1, \"x\"]\n", true, R"([1,"x"])"},
      {"\"just text\"", true, R"("just text")"},
      {"", false, "parse error at line 1, column 1: syntax error while parsing value - unexpected end of input"},
      {"{\"a\":1}\n}", false, "parse error at line 2, column 1"},
      {"{\"a\":\xFF}", false, "stream did not contain valid UTF-8"},
      {"\xEF\xBB\xBF", false, "parse error at line 1, column 1"},
  };
  for (const Case& c : cases) {
    auto value = parse_settings_text(c.bytes);
    // This must stop the test on a mismatch, because the lines below read either the value or the
    // error, and only the one that is present may be read.
    ASSERT_EQ(value.has_value(), c.ok) << c.bytes;
    if (c.ok) EXPECT_EQ(value->dump(), c.value_or_error);
    else EXPECT_TRUE(value.error().starts_with(c.value_or_error)) << value.error();
  }
}

TEST(Workspace, InitCreatesSkeletonOnce) {
  TempDir dir;
  // Neither "deep" nor "ws" exists yet, so the call has to create the parent folders too.
  const auto ws = dir.path() / "deep" / "ws";
  ASSERT_TRUE(init_workspace(ws));
  EXPECT_EQ(test::list_names(ws), (std::vector<std::string>{"assets", "backups", "notes", "settings.json"}));
  EXPECT_EQ(read_file(ws / "settings.json"), kDefaultSettings);

  // A second call keeps whatever settings.json holds, malformed or not.
  write_file(ws / "settings.json", "{broken");
  ASSERT_TRUE(init_workspace(ws));
  EXPECT_EQ(read_file(ws / "settings.json"), "{broken");
  // init_workspace accepts the broken file without complaint; the damage is reported only when the
  // settings are read.
  EXPECT_EQ(read_workspace_settings(ws).error().substr(0, 11), "parse error");
}

// A regular file in the place of a folder is neither replaced nor treated as an error, and the
// remaining folders are still created.
TEST(Workspace, InitLeavesAFileNamedNotes) {
  TempDir dir;
  write_file(dir.path() / "notes", "x");
  ASSERT_TRUE(init_workspace(dir.path()));
  EXPECT_EQ(read_file(dir.path() / "notes"), "x");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "backups"));
}

TEST(Workspace, InitFailsWithTheSystemText) {
  TempDir dir;
  write_file(dir.path() / "file", "x");
  // The parent of "ws" is a regular file, so creating the folder fails with ENOTDIR, which is 20
  // on Linux.
  auto made = init_workspace(dir.path() / "file" / "ws");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "Not a directory (os error 20)");
}

TEST(Workspace, SettingsRoundTrip) {
  TempDir dir;
  // A missing settings.json reads as an empty object, not as an error and not as the defaults.
  EXPECT_EQ(read_workspace_settings(dir.path())->dump(), "{}");
  EXPECT_TRUE(test::list_names(dir.path()).empty());  // reading creates nothing

  // The keys are sent with "theme" first and come back sorted, both in the file and in the value
  // read from it.
  ASSERT_TRUE(save_workspace_settings(dir.path(), Json::parse(R"({"theme":"x","autoSaveInterval":12.5})")));
  EXPECT_EQ(read_file(dir.path() / "settings.json"), "{\n  \"autoSaveInterval\": 12.5,\n  \"theme\": \"x\"\n}");
  EXPECT_EQ(read_workspace_settings(dir.path())->dump(), R"({"autoSaveInterval":12.5,"theme":"x"})");

  // Unlike init_workspace, saving does not create the workspace folder.
  auto missing = save_workspace_settings(dir.path() / "absent", Json::object());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(Workspace, FailedSaveKeepsTheOldSettings) {
  TempDir dir;
  ASSERT_TRUE(init_workspace(dir.path()));
  // The fault is set only after init_workspace, whose own write of settings.json could otherwise
  // meet it first.
  set_write_faults({.fail_fsync_at = 1, .error = 28});  // ENOSPC
  auto saved = save_workspace_settings(dir.path(), Json::parse(R"({"theme":"new"})"));
  // The faults are cleared before the assertions, since a failed ASSERT leaves the test at once
  // and would carry them into later tests of the same process.
  clear_write_faults();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "No space left on device (os error 28)");
  EXPECT_EQ(read_file(dir.path() / "settings.json"), kDefaultSettings);
  // The four names are assets, backups, notes and settings.json.
  EXPECT_EQ(test::list_names(dir.path()).size(), 4u);  // no temporary left behind
}

TEST(Workspace, ImageFolders) {
  TempDir dir;
  {
    // HOME is replaced only within this block, so the rest of the test runs with the real value.
    test::ScopedEnv home("HOME", dir.path().c_str());
    EXPECT_EQ(*get_default_image_dir(), (dir.path() / "vardik-workspace" / "images").string());
  }
  const auto images = dir.path() / "a" / "images";
  ASSERT_TRUE(ensure_image_dir(images));
  // The second call finds the folder already there and must succeed as well.
  ASSERT_TRUE(ensure_image_dir(images));
  EXPECT_TRUE(std::filesystem::is_directory(images));
  write_file(dir.path() / "f", "x");
  EXPECT_EQ(ensure_image_dir(dir.path() / "f" / "images").error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace vardik_lib::commands::file
