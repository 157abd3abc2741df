/*
 * Fills a buffer from getrandom, looping because one call may return fewer bytes than asked or be
 * interrupted by a signal.
 */
#include "crypto/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

#include "lib/os_error.h"

namespace vardik_lib::crypto {

Status fill_random(uint8_t* out, size_t length) {
  size_t done = 0;
  while (done < length) {
    // Flags of 0 wait until the kernel's pool is initialised.
    const ssize_t n = ::getrandom(out + done, length - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("Failed to read random bytes: " + os_error_text(errno));
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace vardik_lib::crypto
