// AES-256-GCM over OpenSSL's libcrypto (in the cipher module).
#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>
#include <memory>

#include "crypto/aes_gcm.h"
#include "crypto/cipher_module.h"
#include "crypto/parameters.h"

namespace vardik_lib::crypto {
namespace {

// Frees the context on each early return below; EVP_CIPHER_CTX_free also clears the key schedule
// held inside it.
struct ContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

// The library's reason for the last failure, or a plain one when its queue is empty.
std::unexpected<std::string> library_failure(std::string_view step) {
  // ERR_get_error takes the oldest entry of this thread's queue. Clearing the rest keeps leftovers
  // from being reported as the reason for a later, unrelated failure.
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fail("AES-256-GCM " + std::string(step) + " failed");
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return fail(text);
}

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytes_of(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// EVP takes int lengths: feed large inputs in pieces.
bool update(EVP_CIPHER_CTX* ctx, bool encrypting, std::string_view in, std::string& out) {
  // 1 GiB fits in an int, so the casts below cannot overflow: 2.5 GiB of input goes in as 1, 1 and
  // 0.5 GiB. Empty input skips the loop and succeeds.
  constexpr size_t kPiece = 1u << 30;
  size_t done = 0;
  while (done < in.size()) {
    const size_t n = std::min(kPiece, in.size() - done);
    int written = 0;
    const int ok = encrypting ? EVP_EncryptUpdate(ctx, bytes_of(out) + done, &written, bytes_of(in) + done,
                                                  static_cast<int>(n))
                              : EVP_DecryptUpdate(ctx, bytes_of(out) + done, &written, bytes_of(in) + done,
                                                  static_cast<int>(n));
    // GCM works as a stream mode, so each piece must give exactly as many bytes as it took; `out`
    // therefore needs room for at least in.size() bytes.
    if (ok != 1 || static_cast<size_t>(written) != n) return false;
    done += n;
  }
  return true;
}

Result<Context> make_context(bool encrypting, const Key& key, std::string_view nonce) {
  Context ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return library_failure("context");
  const auto init = encrypting ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
  // The order matters: the cipher is chosen first, then the nonce length, and only then are key
  // and nonce handed over, because the nonce is read with the length set before it.
  if (init(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
      init(ctx.get(), nullptr, nullptr, key.data(), bytes_of(nonce)) != 1) {
    return library_failure("set-up");
  }
  return ctx;
}

}  // namespace

// Gives the encrypted bytes followed by the tag in one string: 5 bytes of plaintext become 21,
// with the tag at offsets 5 to 20.
Result<std::string> libcrypto_gcm_seal(const Key& key, std::string_view nonce, std::string_view plaintext) {
  auto ctx = make_context(true, key, nonce);
  if (!ctx) return fail(ctx.error());
  std::string out(plaintext.size() + kTagBytes, '\0');
  int final_len = 0;
  // The tag exists only after the final step, which itself adds no bytes in GCM, so the tag can be
  // written straight to that same position.
  if (!update(ctx->get(), true, plaintext, out) ||
      EVP_EncryptFinal_ex(ctx->get(), bytes_of(out) + plaintext.size(), &final_len) != 1 || final_len != 0 ||
      EVP_CIPHER_CTX_ctrl(ctx->get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                          bytes_of(out) + plaintext.size()) != 1) {
    wipe(out);
    return library_failure("sealing");
  }
  return out;
}

Result<std::string> libcrypto_gcm_open(const Key& key, std::string_view nonce, std::string_view sealed) {
  // Too short to hold a tag, answered just like a failed authentication. Exactly 16 bytes is
  // allowed and means an empty body.
  if (sealed.size() < kTagBytes) return fail(std::string(kAuthenticationFailed));
  const std::string_view body = sealed.substr(0, sealed.size() - kTagBytes);
  // A copy, because the control call takes a non-const pointer.
  std::string tag(sealed.substr(body.size()));
  auto ctx = make_context(false, key, nonce);
  if (!ctx) return fail(ctx.error());
  std::string out(body.size(), '\0');
  // This decrypts before anything is authenticated, so `out` must not leave the function until the
  // final step has accepted the tag set here.
  if (!update(ctx->get(), false, body, out) ||
      EVP_CIPHER_CTX_ctrl(ctx->get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), bytes_of(tag)) != 1) {
    wipe(out);
    return library_failure("opening");
  }
  int final_len = 0;
  if (EVP_DecryptFinal_ex(ctx->get(), bytes_of(out) + body.size(), &final_len) != 1) {
    // The only way the final step fails once set-up worked is a tag mismatch.
    ERR_clear_error();
    wipe(out);
    return fail(std::string(kAuthenticationFailed));
  }
  return out;
}

}  // namespace vardik_lib::crypto
