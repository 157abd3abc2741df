// SHA-256 over OpenSSL's libcrypto (in the cipher module).
#include <openssl/evp.h>

#include "crypto/cipher_module.h"

namespace vardik_lib::crypto {

Result<std::string> libcrypto_sha256(std::string_view bytes) {
  std::string digest(32, '\0');
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_sha256(),
                 nullptr) != 1 ||
      length != digest.size()) {
    return fail("SHA-256 failed");
  }
  return digest;
}

}  // namespace vardik_lib::crypto
