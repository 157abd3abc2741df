#pragma once
// Key material and plaintext copies are overwritten before their memory is given back.
#include <string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto/parameters.h"

namespace vardik_lib::crypto {

inline void wipe_bytes(void* bytes, size_t size) { explicit_bzero(bytes, size); }

// The whole buffer, not only the text: a string that once held more, or a short one that
// was moved from, keeps old bytes past its end.
inline void wipe(std::string& text) {
  text.resize(text.capacity());
  explicit_bzero(text.data(), text.size());
  text.clear();
}

// Wipes the given text when the scope ends, whichever way it ends.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& text) : text_(text) {}
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;
  ~WipeOnExit() { wipe(text_); }

 private:
  std::string& text_;
};

// The 32-byte AES key; never copied, wiped on destruction.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() { explicit_bzero(bytes_.data(), bytes_.size()); }

  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  static constexpr size_t size() { return kKeyBytes; }

 private:
  std::array<uint8_t, kKeyBytes> bytes_{};
};

}  // namespace vardik_lib::crypto
