/*
 * Checks the text layer beneath the note commands, with strings only and no files or program runs.
 * parse_frontmatter cuts a note into mark, front matter, body and block; locked_note_text builds
 * the locked note from that split and sealed data, and decrypted_note_text turns a block and a
 * plaintext back into a note. parse_encryption_meta reads the fields of a block. The expected
 * texts are exact, so a changed line order or line end fails here.
 */
#include <gtest/gtest.h>

#include "commands/crypto/encryption_meta.h"
#include "commands/crypto/frontmatter.h"
#include "commands/crypto/lock_note.h"
#include "commands/crypto/text_trim.h"
#include "commands/crypto/unlock_note.h"

namespace vardik_lib::commands::crypto {
namespace {

TEST(FrontMatter, SplitsAtTheFirstLaterDelimiter) {
  struct Case {
    // block is the front matter with both delimiters, and it tells an empty front matter from
    // none: "------" gives the block "------", plain text gives "". The closing delimiter is the
    // next "---" anywhere, even inside a line, so "title: a---b" is cut after "a" and the body
    // starts with "b". Line feeds after the closing delimiter are dropped, but a carriage return
    // stops that.
    std::string text, frontmatter, body, block;
  } const cases[] = {
      {"---\nA\n---\nB\n", "\nA\n", "B\n", "---\nA\n---"},
      {"---\r\nA\r\n---\r\nB", "\r\nA\r\n", "\r\nB", "---\r\nA\r\n---"},
      {"---\nid: 1\n---\n\n\nBody", "\nid: 1\n", "Body", "---\nid: 1\n---"},
      {"---\nA\nno close\n", "", "---\nA\nno close\n", ""},
      {"---\ntitle: a---b\n---\nB", "\ntitle: a", "b\n---\nB", "---\ntitle: a---"},
      {"------\nB", "", "B", "------"},
      {"plain text\n", "", "plain text\n", ""},
      {"--", "", "--", ""},
      {"\xEF\xBB\xBF---\nA\n---\nB\n", "\nA\n", "B\n", "---\nA\n---"},
      {"\xEF\xBB\xBFplain text\n", "", "plain text\n", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    const FrontMatterSplit split = parse_frontmatter(c.text);
    EXPECT_EQ(split.frontmatter, c.frontmatter) << c.text;
    EXPECT_EQ(split.body, c.body) << c.text;
    EXPECT_EQ(split.block, c.block) << c.text;
    // The byte-order mark is kept apart, so neither the block nor the body contains it.
    EXPECT_EQ(split.mark, c.text.starts_with("\xEF\xBB\xBF") ? "\xEF\xBB\xBF" : "") << c.text;
  }
}

// The meta fields of a block, in a compact form: the JSON text of the record or "none".
std::string meta_of(std::string_view block) {
  const auto meta = parse_encryption_meta(block);
  return meta ? encryption_meta_json(*meta).dump() : "none";
}

TEST(EncryptionMeta, ReadsTheFieldsBetweenTheDelimiterLines) {
  // The table stores c_str() pointers into this string, so it must outlive the loop.
  const std::string only_encrypted =
      R"({"argon2_memory_kib":null,"argon2_parallelism":null,"argon2_time_cost":null,"cipher":null,)"
      R"("encrypted":true,"encryption_version":null,"kdf":null,"nonce":null,"salt":null})";
  struct Case {
    // The last line of a name wins, even when its value is unusable: version 7 followed by version
    // x gives null. Numbers must be whole and fit 32 bits signed, so 2147483647 is read while
    // 2147483648 and 65536.0 become null. One leading plus is accepted, "+-4" is not. Names and
    // the value true are case-sensitive, and an empty value is "" and not null.
    const char *block, *expected;
  } const cases[] = {
      {"---\nencrypted: true\n---", only_encrypted.c_str()},
      {"---\r\nencrypted: true\r\n---", only_encrypted.c_str()},
      {"---\nencrypted:true\n---", only_encrypted.c_str()},
      {"---\n  encrypted  :  true  \n---", only_encrypted.c_str()},
      {"---\nencrypted: TRUE\nsalt: abcd\nnonce: x\n---", "none"},
      {"---\nencrypted: yes\n---", "none"},
      {"---\nsalt: abcd\nnonce: x\n---", "none"},
      {"---\nencrypted: true\nencrypted: false\n---", "none"},
      {"encrypted: true\n---\nid: 1\n---", "none"},
      {"---\nid: 1\n---\nencrypted: true", "none"},
      {"------", "none"},
      {" ---\nencrypted: true\n---", "none"},
      {"---\nencrypted: true\nencryption_version: +1\ncipher: aes-256-gcm\nkdf: argon2id\nargon2_time_cost: -3\n"
       "argon2_memory_kib: 65536\nargon2_parallelism: 4\nsalt: first\nsalt: second\nnonce:\n---",
       R"({"argon2_memory_kib":65536,"argon2_parallelism":4,"argon2_time_cost":-3,"cipher":"aes-256-gcm",)"
       R"("encrypted":true,"encryption_version":1,"kdf":"argon2id","nonce":"","salt":"second"})"},
      {"---\nencrypted: true\nargon2_memory_kib: 65536.0\nargon2_time_cost: 99999999999\n"
       "argon2_parallelism: +-4\nencryption_version: 7\nencryption_version: x\nSalt: ignored\n---",
       only_encrypted.c_str()},
      {"---\nencrypted: true\nargon2_memory_kib: 2147483647\nargon2_time_cost: -2147483648\n"
       "argon2_parallelism: 2147483648\n---",
       R"({"argon2_memory_kib":2147483647,"argon2_parallelism":null,"argon2_time_cost":-2147483648,"cipher":null,)"
       R"("encrypted":true,"encryption_version":null,"kdf":null,"nonce":null,"salt":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(meta_of(c.block), c.expected) << c.block;
}

TEST(TextTrim, RemovesUnicodeWhiteSpace) {
  EXPECT_EQ(trim_end("abc=\n\r\n \t\v\f"), "abc=");
  // These spaces take two or three bytes in UTF-8 and must be removed whole, or broken text would
  // remain at the end.
  EXPECT_EQ(trim_end("abc\xC2\xA0\xE3\x80\x80\xE2\x80\xA8"), "abc");
  EXPECT_EQ(trim_end("\xE4\xB8\xAD"), "\xE4\xB8\xAD");  // a CJK character is no space
  EXPECT_EQ(trim("\xE2\x80\x83 key \xC2\x85"), "key");
}

// Fixed values in place of freshly sealed data make the expected locked text predictable.
const vardik_lib::crypto::EncryptedData kSealed{"SSSSSSSSSSSSSSSSSSSSSS", "NNNNNNNNNNNNNNNN", "Q0lQSEVSVEVYVA=="};
// The meta lines in the exact order they are written. The tests for decryption use them as input,
// so both directions are held to the same text.
const std::string kMeta =
    "encrypted: true\nencryption_version: 1\ncipher: aes-256-gcm\nkdf: argon2id\nargon2_time_cost: 3\n"
    "argon2_memory_kib: 65536\nargon2_parallelism: 4\nsalt: SSSSSSSSSSSSSSSSSSSSSS\nnonce: NNNNNNNNNNNNNNNN\n";

TEST(LockedLayout, KeepsFrontMatterAndReplacesMetaLines) {
  struct Case {
    // Old meta lines are dropped wherever they stand and the new ones go to the end of the front
    // matter. A name matches after trimming and with exact case, so "  kdf  : x" and a bare "salt"
    // go, while "Salt" and "salts" stay. An unclosed front matter counts as body, so the result
    // has meta lines only.
    std::string note, locked;
  } const cases[] = {
      {"---\nid: 7\ntitle: Ports\n---\nnetstat -ano\n", "---\nid: 7\ntitle: Ports\n" + kMeta + "---\nQ0lQSEVSVEVYVA==\n"},
      {"---\r\nid: 7\r\n---\r\nbody\r\n", "---\nid: 7\n" + kMeta + "---\nQ0lQSEVSVEVYVA==\n"},
      {"---\nid: 1\ncipher: none\nencrypted: false\n  kdf  : x\nsalt\nSalt: kept\nsalts: kept\n---\nB",
       "---\nid: 1\nSalt: kept\nsalts: kept\n" + kMeta + "---\nQ0lQSEVSVEVYVA==\n"},
      {"---\n---\nB", "---\n" + kMeta + "---\nQ0lQSEVSVEVYVA==\n"},
      {"no front matter\n", "---\n" + kMeta + "---\nQ0lQSEVSVEVYVA==\n"},
      {"---\nnot closed\n", "---\n" + kMeta + "---\nQ0lQSEVSVEVYVA==\n"},
      {"\xEF\xBB\xBF---\nid: a1\ntitle: bom\n---\n# Title\n",
       "\xEF\xBB\xBF---\nid: a1\ntitle: bom\n" + kMeta + "---\nQ0lQSEVSVEVYVA==\n"},
      {"\xEF\xBB\xBF---\r\nid: a1\r\n---\r\nbody\r\n", "\xEF\xBB\xBF---\nid: a1\n" + kMeta + "---\nQ0lQSEVSVEVYVA==\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(locked_note_text(parse_frontmatter(c.note), kSealed), c.locked) << c.note;
  }
}

// Layouts whose meta lines would land where no reader finds them are refused.
TEST(LockedLayout, RefusesFrontMatterThatWouldHideTheMeta) {
  // In each of these a delimiter does not stand alone on its line: text follows the opening one,
  // text precedes the closing one, or both share a line.
  const std::string refused[] = {
      "---\ntitle: a---b\n---\nbody",
      "--- trailing\nid: 1\n---\nbody",
      "------\nbody",
      "---\nid: 1---\nbody",
  };
  for (const auto& note : refused) {
    EXPECT_EQ(locked_note_text(parse_frontmatter(note), kSealed), fail(std::string(kMalformedFrontMatter))) << note;
  }
}

TEST(DecryptedLayout, DropsMetaLinesOnlyInsideTheBlock) {
  struct Case {
    // Line ends are normalised in the block only; the plaintext keeps its CRLF and gets one LF
    // after it. An empty plaintext therefore leaves a single empty line after the closing
    // delimiter.
    std::string block, plaintext, expected;
  } const cases[] = {
      {"---\nid: 7\ntitle: Ports\n" + kMeta + "---", "netstat -ano\n", "---\nid: 7\ntitle: Ports\n---\nnetstat -ano\n\n"},
      {"---\r\nid: 7\r\nsalt: a\r\nsalt: b\r\nsalt\r\nSalt: x\r\nsalts: y\r\n---", "", "---\nid: 7\nSalt: x\nsalts: y\n---\n\n"},
      {"---\n" + kMeta + "---", "\r\nline\r\n", "---\n---\n\r\nline\r\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(decrypted_note_text(c.block, c.plaintext), c.expected) << c.block;
}

}  // namespace
}  // namespace vardik_lib::commands::crypto
