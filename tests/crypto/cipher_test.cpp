/*
 * Checks the encryption from the bottom up: key derivation against the argon2 command line tool,
 * AES-256-GCM against standard vectors, then the content cipher that works from a password.
 * encrypt_content yields salt, nonce and ciphertext as Base64 text, and decrypt_content takes the
 * same three back with the password. The last test fixes both the wording of its errors and the
 * order in which its checks run. The argon2 tool must be on the PATH.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "crypto/aes_gcm.h"
#include "crypto/argon2id_key.h"
#include "crypto/content_cipher.h"
#include "lib/base64.h"
#include "support/temp_dir.h"

namespace vardik_lib::crypto {
namespace {

// Writes the high half of each byte first, so 0xCB becomes "cb". Digits are lowercase, to match
// both the vectors and the tool's output.
std::string hex(const uint8_t* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}
// The cast to unsigned bytes matters: where char is signed, a byte above 127 would otherwise give
// a negative index into the digits.
std::string hex(std::string_view s) { return hex(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// Takes two digits at a time, so "cafe" gives the bytes CA and FE. An unpaired last digit is
// ignored, and an empty string gives an empty result.
std::string unhex(std::string_view h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
  return out;
}

// The argon2 tool's raw hex output for the same fixed costs (-m 16 is 2^16 KiB).
std::string cli_key_hex(const std::string& password, const std::string& salt) {
  // The password reaches the tool through a file on standard input, so its bytes need no shell
  // quoting. The salt does stand in the command, between single quotes, and so must not contain
  // one.
  test::TempDir dir;
  const auto input = dir.path() / "password";
  test::write_file(input, password);
  const std::string command =
      "argon2 '" + salt + "' -id -v 13 -t 3 -m 16 -p 4 -l 32 -r < '" + input.string() + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  // This text can't equal a hex key, so the comparison fails and shows the reason. Error output
  // from the tool is merged into the result and shows up the same way.
  if (!pipe) return "<popen failed>";
  std::string out;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// derive_key takes the salt as Base64 text while the tool takes the raw characters, so the salt is
// encoded for one side only. Each salt is 16 bytes long, and the last password has characters
// outside ASCII.
TEST(Argon2idKey, MatchesTheCommandLineTool) {
  const std::pair<std::string, std::string> cases[] = {
      {"pw", "vardik-salt-1234"},
      {"correct horse battery staple", "0123456789abcdef"},
      {"\xE5\xAF\x86\xE7\xA0\x81 p\xC3\xA4ss", "16 bytes of salt"},
  };
  for (const auto& [password, salt] : cases) {
    Key key;
    ASSERT_TRUE(derive_key(password, base64::encode(salt, false), key)) << password;
    EXPECT_EQ(hex(key.data(), key.size()), cli_key_hex(password, salt)) << password;
  }
}

// Standard AES-256-GCM vectors (no associated data); the output is the bytes then the tag.
TEST(AesGcm, StandardVectorsSealOpenAndDetectTampering) {
  // All fields are hex. The sealed text is longer than the plaintext by the 16-byte tag, so for
  // the empty plaintext it is the tag alone, 32 digits.
  struct Vector {
    const char *key, *nonce, *plaintext, *sealed;
  } const vectors[] = {
      {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", "",
       "530f8afbc74536b9a963b4f1c4cb738b"},
      {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
       "00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
      {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
       "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de6"
       "57ba637b391aafd255",
       "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0a"
       "bcc9f662898015adb094dac5d93471bdec1a502270e3cc6c"},
  };
  for (const auto& v : vectors) {
    Key key;
    const std::string key_bytes = unhex(v.key);
    // The 64 hex digits of a key decode to the 32 bytes that AES-256 needs.
    std::copy(key_bytes.begin(), key_bytes.end(), key.data());
    const std::string nonce = unhex(v.nonce), plaintext = unhex(v.plaintext), sealed = unhex(v.sealed);

    auto out = gcm_seal(key, nonce, plaintext);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(hex(*out), v.sealed);
    auto opened = gcm_open(key, nonce, sealed);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(*opened, plaintext);

    // Flipping any one bit, of the bytes or of the tag, is caught.
    for (size_t i : {size_t{0}, sealed.size() / 2, sealed.size() - 1}) {
      // Which part is hit depends on the length. For the 32-byte vector the positions are 0, 16
      // and 31: the first ciphertext byte, then the first and last bytes of the tag. For the empty
      // plaintext all three lie in the tag.
      std::string damaged = sealed;
      damaged[i] ^= 0x01;
      EXPECT_EQ(gcm_open(key, nonce, damaged), fail(std::string(kAuthenticationFailed))) << v.sealed << " @" << i;
    }
    // Fifteen bytes can't hold a tag, and this must give the same error as a failed
    // authentication.
    EXPECT_EQ(gcm_open(key, nonce, sealed.substr(0, 15)), fail(std::string(kAuthenticationFailed)));
  }
}

TEST(ContentCipher, RoundTripsWithFreshSaltAndNonce) {
  const std::pair<std::string, std::string> cases[] = {
      {"netstat -ano\n", "pw"},
      {"", "pw"},
      {"\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x94\x90\r\nline two\r\n", "\xE5\xAF\x86\xE7\xA0\x81"},
      {"empty password", ""},
  };
  for (const auto& [content, password] : cases) {
    auto first = encrypt_content(content, password);
    auto second = encrypt_content(content, password);
    ASSERT_TRUE(first && second) << content;
    // 16 salt bytes make 22 characters without padding, and 12 nonce bytes make exactly 16. The
    // ciphertext is padded Base64 of content plus tag: 13 bytes of content give 29, rounded up to
    // 10 groups, so 40 characters.
    EXPECT_EQ(first->salt.size(), 22u);
    EXPECT_EQ(first->nonce.size(), 16u);
    EXPECT_EQ(first->ciphertext.size(), 4 * ((content.size() + 16 + 2) / 3));
    // Content and password are the same in both calls, so any difference comes from the fresh salt
    // and nonce. Each result must then open with the values stored beside it.
    EXPECT_NE(first->salt, second->salt);
    EXPECT_NE(first->nonce, second->nonce);
    EXPECT_NE(first->ciphertext, second->ciphertext);
    EXPECT_EQ(decrypt_content(*first, password), content);
    EXPECT_EQ(decrypt_content(*second, password), content);
  }
}

// One bad input per check, in the order the checks run: each row also breaks the checks
// after the one it expects, so a check that ran too early would show.
TEST(ContentCipher, DecryptChecksRunInOrder) {
  auto good = encrypt_content("body\n", "pw");
  ASSERT_TRUE(good);
  // Encryption accepts any bytes; it is decryption that insists on UTF-8. The bad byte follows "ok
  // ", hence offset 3 in the expected error.
  auto not_utf8 = encrypt_content("ok \xFF", "pw");
  ASSERT_TRUE(not_utf8);
  // Valid Base64 that decodes to 8 bytes, so it passes the decoding check and fails only on the
  // nonce length.
  const std::string eight_bytes = "AAAAAAAAAAA=";
  std::string changed = good->ciphertext;
  // The replacement is always a different letter of the Base64 alphabet. The text still decodes,
  // and the change is noticed only by the authentication.
  changed[3] = changed[3] == 'A' ? 'B' : 'A';

  // Symbols in the messages are character codes: 32 is a space, 33 "!", 45 "-", 82 "R". In "QR=="
  // the R stands for 17, whose low four bits should be zero but are 0001, so the text is not
  // canonical. The salt is checked twice: "abcd-efgh" passes the early text check and is refused
  // only when decoded, after the nonce length. "abcd" decodes to 3 bytes, too few for the hash.
  struct Case {
    const char* what;
    EncryptedData data;
    std::string password;
    std::string expected;
  } const cases[] = {
      {"salt too short", {"abc", "not base64!", "!!"}, "pw", "Invalid salt base64: salt too short (3 characters, minimum 4)"},
      {"salt too long", {std::string(65, 'a'), good->nonce, good->ciphertext}, "pw",
       "Invalid salt base64: salt too long (65 characters, maximum 64)"},
      {"salt character", {"abcd efgh", "!!", "!!"}, "pw", "Invalid salt base64: invalid character at offset 4"},
      {"nonce with space", {good->salt, "AAAA AAAAAAAAAAA", "!!"}, "pw", "Invalid nonce base64: Invalid symbol 32, offset 4."},
      {"nonce not canonical", {good->salt, "QR==", "!!"}, "pw", "Invalid nonce base64: Invalid symbol 82, offset 1."},
      {"nonce unpadded", {good->salt, "AAAAAAAAAAA", "!!"}, "pw", "Invalid nonce base64: Invalid padding"},
      {"ciphertext", {good->salt, eight_bytes, "!!"}, "pw", "Invalid ciphertext base64: Invalid symbol 33, offset 0."},
      {"ciphertext with line feed", {good->salt, good->nonce, good->ciphertext + "\n"}, "pw",
       "Invalid ciphertext base64: Invalid symbol 10, offset " + std::to_string(good->ciphertext.size()) + "."},
      {"nonce length", {good->salt, eight_bytes, good->ciphertext}, "pw", "Invalid nonce length: 8"},
      {"salt passes the text check, not Base64", {"abcd-efgh", good->nonce, good->ciphertext}, "pw",
       "Salt is not unpadded Base64: Invalid symbol 45, offset 4."},
      {"salt too short for the hash", {"abcd", good->nonce, good->ciphertext}, "pw", "Salt is too short"},
      {"wrong password", *good, "pW", "Invalid password or corrupted data"},
      {"changed ciphertext", {good->salt, good->nonce, changed}, "pw", "Invalid password or corrupted data"},
      {"shorter than a tag", {good->salt, good->nonce, "AAAA"}, "pw", "Invalid password or corrupted data"},
      {"plaintext not UTF-8", *not_utf8, "pw",
       "Decrypted content is not valid UTF-8: invalid UTF-8 sequence at byte offset 3"},
  };
  for (const auto& c : cases) {
    // A wrong password, altered data and data shorter than a tag share one message, so the caller
    // can't tell them apart.
    EXPECT_EQ(decrypt_content(c.data, c.password), fail(c.expected)) << c.what;
  }
}

}  // namespace
}  // namespace vardik_lib::crypto
