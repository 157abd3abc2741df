/*
 * Encryption draws salt and nonce, derives the key from the encoded salt text, seals the content
 * and encodes the results. Decryption checks and decodes the record before it derives the key from
 * that same salt text, then opens and checks the plaintext. The key is a local in both directions,
 * so its destructor wipes it on every return.
 */
#include "crypto/content_cipher.h"

#include <array>

#include "crypto/aes_gcm.h"
#include "crypto/argon2id_key.h"
#include "crypto/parameters.h"
#include "crypto/random_bytes.h"
#include "crypto/salt_text.h"
#include "crypto/utf8_check.h"
#include "lib/base64.h"

namespace vardik_lib::crypto {
namespace {

std::string_view as_text(const auto& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

Result<EncryptedData> encrypt_content(std::string_view content, std::string_view password) {
  std::array<uint8_t, kSaltBytes> salt{};
  std::array<uint8_t, kNonceBytes> nonce{};
  if (auto ok = fill_random(salt.data(), salt.size()); !ok) return fail(ok.error());
  if (auto ok = fill_random(nonce.data(), nonce.size()); !ok) return fail(ok.error());

  EncryptedData data;
  // Encoded before the derivation because derive_key takes this text, not the raw bytes.
  data.salt = base64::encode(as_text(salt), false);
  Key key;
  if (auto ok = derive_key(password, data.salt, key); !ok) return fail(ok.error());
  auto sealed = gcm_seal(key, as_text(nonce), content);
  if (!sealed) return fail(sealed.error());
  data.nonce = base64::encode(as_text(nonce));
  data.ciphertext = base64::encode(*sealed);
  return data;
}

Result<std::string> decrypt_content(const EncryptedData& data, std::string_view password) {
  if (auto fault = salt_text_fault(data.salt)) return fail("Invalid salt base64: " + *fault);
  auto nonce = base64::decode(data.nonce);
  if (!nonce) return fail("Invalid nonce base64: " + nonce.error());
  auto sealed = base64::decode(data.ciphertext);
  if (!sealed) return fail("Invalid ciphertext base64: " + sealed.error());
  // make_context would take another length as its IV size, so the length is fixed here.
  if (nonce->size() != kNonceBytes) return fail("Invalid nonce length: " + std::to_string(nonce->size()));

  Key key;
  if (auto ok = derive_key(password, data.salt, key); !ok) return fail(ok.error());
  auto opened = gcm_open(key, *nonce, *sealed);
  if (!opened) return fail(opened.error());
  if (auto fault = utf8_fault(*opened)) {
    // The text is authentic but refused, so the plaintext is wiped before the error goes out.
    wipe(*opened);
    return fail("Decrypted content is not valid UTF-8: " + *fault);
  }
  return std::move(*opened);
}

}  // namespace vardik_lib::crypto
