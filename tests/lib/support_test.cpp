// The small shared helpers every command leans on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "commands/export/default_workspace.h"
#include "commands/file/note_path.h"
#include "lib/atomic_file.h"
#include "lib/base64.h"
#include "lib/os_error.h"
#include "lib/path_text.h"
#include "lib/time_text.h"
#include "support/temp_dir.h"

namespace vardik_lib {
namespace {

TEST(OsError, MessageThenNumber) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(std::make_error_code(std::errc::is_a_directory)), "Is a directory (os error 21)");
}

TEST(PathText, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(lossy_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(lossy_utf8("\xE4\xB8\xAD"), "\xE4\xB8\xAD");
  EXPECT_EQ(lossy_utf8("\xE4\xB8"), "\xEF\xBF\xBD");  // truncated sequence: one replacement
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
  EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80"));
}

TEST(TimeText, ShortestExactFraction) {
  EXPECT_EQ(rfc3339_utc({0, 0}), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(rfc3339_utc({1700000000, 120000000}), "2023-11-14T22:13:20.120+00:00");
  EXPECT_EQ(rfc3339_utc({1700000000, 123456000}), "2023-11-14T22:13:20.123456+00:00");
  EXPECT_EQ(rfc3339_utc({1700000000, 1}), "2023-11-14T22:13:20.000000001+00:00");
}

TEST(Base64, StrictRoundTrip) {
  struct Case {
    std::string text;
    base64::Padding padding;
    bool ok;
    std::string bytes;
  };
  const Case cases[] = {
      {"", base64::Padding::Required, true, ""},
      {"Zm9vYg==", base64::Padding::Required, true, "foob"},
      {"Zm9vYg", base64::Padding::Forbidden, true, "foob"},
      {"Zm9vYg", base64::Padding::Required, false, ""},
      {"Zm9vYg==", base64::Padding::Forbidden, false, ""},
      {"QR==", base64::Padding::Required, false, ""},  // non-canonical trailing bits
      {"Zm9v\nYg==", base64::Padding::Required, false, ""},
      {"Z===", base64::Padding::Required, false, ""},
      {"Zm9vY", base64::Padding::Forbidden, false, ""},
  };
  for (const Case& c : cases) {
    auto decoded = base64::decode(c.text, c.padding);
    EXPECT_EQ(decoded.has_value(), c.ok) << c.text;
    if (c.ok && decoded) {
      EXPECT_EQ(*decoded, c.bytes);
      EXPECT_EQ(base64::encode(*decoded, c.padding == base64::Padding::Required), c.text);
    }
  }
}

TEST(AtomicFile, ReplacesWholeOrLeavesTheOldFile) {
  test::TempDir dir;
  const auto target = dir.path() / "note.md";
  ASSERT_TRUE(write_file_atomic(target, "first"));
  ::chmod(target.c_str(), 0640);
  for (WriteFaults faults : {WriteFaults{1, 0, 0}, WriteFaults{0, 1, 0}, WriteFaults{0, 0, 1}}) {
    set_write_faults(faults);
    auto status = write_file_atomic(target, "second");
    clear_write_faults();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Input/output error (os error 5)");
    EXPECT_EQ(test::read_file(target), "first");
  }
  ASSERT_TRUE(write_file_atomic(target, "second"));
  EXPECT_EQ(test::read_file(target), "second");
  struct stat info {};
  ::stat(target.c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(test::list_names(dir.path()), std::vector<std::string>{"note.md"});  // no temporary left
  EXPECT_EQ(write_file_atomic(dir.path() / "missing" / "x.md", "x").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(write_file_atomic(dir.path(), "x").error(), "Is a directory (os error 21)");
}

TEST(NotePath, StaysInsideTheNotesFolder) {
  EXPECT_EQ(commands::file::resolve_note_path("/w", "linux/ip.md").value(), "/w/notes/linux/ip.md");
  for (const char* bad : {"", "/etc/passwd", "\\x", "C:\\x", "a/../../x", "..", "a\\..\\b", "./", "/"}) {
    EXPECT_FALSE(commands::file::resolve_note_path("/w", bad)) << bad;
  }
  EXPECT_TRUE(commands::file::resolve_note_path("/w", "a..b/c..md"));
}

TEST(DefaultWorkspace, HomeJoinedOnce) {
  test::ScopedEnv home("HOME", "/home/demo");
  EXPECT_EQ(commands::export_::get_default_workspace().value(), "/home/demo/vardik-workspace");
  test::ScopedEnv root("HOME", "/");
  EXPECT_EQ(commands::export_::get_default_workspace().value(), "/vardik-workspace");
  test::ScopedEnv odd("HOME", "/home/d\xFFm");
  EXPECT_EQ(commands::export_::get_default_workspace().value(), "/home/d\xEF\xBF\xBDm/vardik-workspace");
}

}  // namespace
}  // namespace vardik_lib
