// The small shared helpers every command leans on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "commands/export/default_workspace.h"
#include "commands/file/note_path.h"
#include "lib/atomic_file.h"
#include "lib/base64.h"
#include "lib/executable_folder.h"
#include "lib/image_address.h"
#include "lib/os_error.h"
#include "lib/path_text.h"
#include "lib/percent_text.h"
#include "lib/time_text.h"
#include "support/temp_dir.h"

namespace vardik_lib {
namespace {

TEST(OsError, MessageThenNumber) {
  // A raw errno value and a std::error_code must give the same form of text.
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(std::make_error_code(std::errc::is_a_directory)), "Is a directory (os error 21)");
}

TEST(ExecutableFolder, HoldsTheRunningProgram) {
  const std::filesystem::path folder = executable_folder();
  ASSERT_TRUE(folder.is_absolute()) << folder;
  // The comparison is by file identity, not by spelling, so it follows the /proc link to the
  // running binary. The short name is the last part of argv[0], so the test must be started under
  // its real file name.
  EXPECT_TRUE(std::filesystem::equivalent(folder / program_invocation_short_name, "/proc/self/exe"));
}

TEST(PathText, InvalidBytesBecomeReplacementCharacters) {
  // The literal is split because a hex escape takes in all the hex digits after it, and "b" is
  // one. The expected bytes EF BF BD are U+FFFD.
  EXPECT_EQ(lossy_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(lossy_utf8("\xE4\xB8\xAD"), "\xE4\xB8\xAD");
  EXPECT_EQ(lossy_utf8("\xE4\xB8"), "\xEF\xBF\xBD");  // truncated sequence: one replacement
  // A0 can't follow ED, so no byte here begins a valid sequence and each is replaced alone. E4 B8
  // above is a good start that merely ends early, so it counts as one.
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
  EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80"));
}

TEST(TimeText, ShortestExactFraction) {
  // The fraction is left out when zero and otherwise has three, six or nine digits, the fewest
  // that lose nothing: 120000000 ns gives .120, while 1 ns needs all nine.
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
  // In "QR==" the values 16 and 17 are 010000 010001: the first eight bits make "A" and the
  // remaining 0001 should be zero, so only "QQ==" is accepted for that byte. "Zm9vY" leaves one
  // character over, whose six bits can't fill a byte.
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
      // Strict decoding means an accepted text is the one spelling of its bytes, so encoding them
      // again has to give it back exactly.
      EXPECT_EQ(base64::encode(*decoded, c.padding == base64::Padding::Required), c.text);
    }
  }
}

TEST(AtomicFile, ReplacesWholeOrLeavesTheOldFile) {
  test::TempDir dir;
  const auto target = dir.path() / "note.md";
  ASSERT_TRUE(write_file_atomic(target, "first"));
  ::chmod(target.c_str(), 0640);
  // Each round sets another one of the first three fields, and whichever it is, the caller must
  // see the same I/O error and the old text.
  for (WriteFaults faults : {WriteFaults{1, 0, 0}, WriteFaults{0, 1, 0}, WriteFaults{0, 0, 1}}) {
    set_write_faults(faults);
    auto status = write_file_atomic(target, "second");
    // Faults are held outside the call, so they are cleared before the ASSERT, which would leave
    // the test at once and keep them set for later writes.
    clear_write_faults();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Input/output error (os error 5)");
    EXPECT_EQ(test::read_file(target), "first");
  }
  ASSERT_TRUE(write_file_atomic(target, "second"));
  EXPECT_EQ(test::read_file(target), "second");
  struct stat info {};
  ::stat(target.c_str(), &info);
  // The replacement keeps the 0640 set on the old file. The mask drops the file type bits from
  // st_mode.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(test::list_names(dir.path()), std::vector<std::string>{"note.md"});  // no temporary left
  // A missing parent folder is an error and isn't created.
  EXPECT_EQ(write_file_atomic(dir.path() / "missing" / "x.md", "x").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(write_file_atomic(dir.path(), "x").error(), "Is a directory (os error 21)");
}

TEST(AtomicFile, CreatesOnlyWhereNothingIs) {
  test::TempDir dir;
  const auto target = dir.path() / "note.md";
  EXPECT_EQ(create_file_atomic(target, "first"), true);
  // A name already in use is reported as false, not as an error, so callers must look at the value
  // as well as at success.
  EXPECT_EQ(create_file_atomic(target, "second"), false);
  EXPECT_EQ(test::read_file(target), "first");
  struct stat info {};
  ::stat(target.c_str(), &info);
  EXPECT_EQ(info.st_mode & 07777, 0644u);

  // Another program makes the file while ours is being written: its file stays.
  const auto raced = dir.path() / "raced.md";
  WriteFaults faults;
  // A check made before writing would miss this file, so the final step itself must refuse a name
  // that exists.
  faults.before_rename = [&] { std::ofstream(raced) << "theirs"; };
  set_write_faults(faults);
  const auto made = create_file_atomic(raced, "ours");
  clear_write_faults();
  EXPECT_EQ(made, false);
  EXPECT_EQ(test::read_file(raced), "theirs");
  EXPECT_EQ(test::list_names(dir.path()), (std::vector<std::string>{"note.md", "raced.md"}));  // no temporary left
  EXPECT_EQ(create_file_atomic(dir.path() / "missing" / "x.md", "x").error(), "No such file or directory (os error 2)");
}

TEST(NotePath, StaysInsideTheNotesFolder) {
  EXPECT_EQ(commands::file::resolve_note_path("/w", "linux/ip.md").value(), "/w/notes/linux/ip.md");
  // Backslashes count as separators and a drive prefix as absolute, even on Linux. "a\..\b" would
  // stay inside once resolved but is refused all the same, for its ".." part.
  for (const char* bad : {"", "/etc/passwd", "\\x", "C:\\x", "a/../../x", "..", "a\\..\\b", "./", "/"}) {
    EXPECT_FALSE(commands::file::resolve_note_path("/w", bad)) << bad;
  }
  // Two dots within a longer name are ordinary characters; only a whole ".." part is refused.
  EXPECT_TRUE(commands::file::resolve_note_path("/w", "a..b/c..md"));
}

TEST(DefaultWorkspace, HomeJoinedOnce) {
  test::ScopedEnv home("HOME", "/home/demo");
  EXPECT_EQ(commands::export_::get_default_workspace().value(), "/home/demo/vardik-workspace");
  // This overrides HOME while the first value is still in scope. A root home must not give a
  // double slash.
  test::ScopedEnv root("HOME", "/");
  EXPECT_EQ(commands::export_::get_default_workspace().value(), "/vardik-workspace");
  test::ScopedEnv odd("HOME", "/home/d\xFFm");
  EXPECT_EQ(commands::export_::get_default_workspace().value(), "/home/d\xEF\xBF\xBDm/vardik-workspace");
}

TEST(PercentText, OnlyWholeEscapesDecode) {
  // A plus sign stays a plus: this is path decoding, not form decoding.
  EXPECT_EQ(percent_decode("a%20b+c%2Fd"), "a b+c/d");
  EXPECT_EQ(percent_decode("%e4%B8%ad"), "\xE4\xB8\xAD");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  // A bad escape is kept as it is and decoding goes on after it, so %41 still becomes "A".
  EXPECT_EQ(percent_decode("%zz%41"), "%zzA");
}

// The export takes the forms off in turn and exactly; the clean-up's scan takes any form in
// any letter case, so it misses no reference.
TEST(ImageAddress, AssetPrefixesInTurnOrAny) {
  using image_address::PrefixMatch;
  struct Case {
    std::string src;
    std::optional<std::string> in_turn;
    std::optional<std::string> any;
  };
  // In turn means http, then https, then asset. With https before http, the http turn has already
  // passed when https comes off, so the http address remains. A repeated https is taken off twice.
  // No match gives nullopt, not the unchanged text.
  const Case cases[] = {
      {"http://asset.localhost/%2Fws%2Fa.png", "%2Fws%2Fa.png", "%2Fws%2Fa.png"},
      {"https://asset.localhost/https://asset.localhost/a", "a", "a"},
      {"asset://localhost/images/a.png", "images/a.png", "images/a.png"},
      {"http://asset.localhost/https://asset.localhost/asset://localhost/a", "a", "a"},
      {"https://asset.localhost/http://asset.localhost/a", "http://asset.localhost/a", "a"},
      {"ASSET://LocalHost/images/a.png", std::nullopt, "images/a.png"},
      {"https://example.com/a.png", std::nullopt, std::nullopt},
      {"images/a.png", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    const auto in_turn = image_address::after_asset_prefixes(c.src, PrefixMatch::InTurn);
    const auto any = image_address::after_asset_prefixes(c.src, PrefixMatch::Any);
    EXPECT_EQ(in_turn ? std::optional<std::string>(*in_turn) : std::nullopt, c.in_turn);
    EXPECT_EQ(any ? std::optional<std::string>(*any) : std::nullopt, c.any);
  }
  // The bare prefix is enough, but its case and position must be exact.
  EXPECT_TRUE(image_address::is_image_reference("images/"));
  EXPECT_FALSE(image_address::is_image_reference("Images/a.png"));
  EXPECT_FALSE(image_address::is_image_reference("./images/a.png"));
}

}  // namespace
}  // namespace vardik_lib
