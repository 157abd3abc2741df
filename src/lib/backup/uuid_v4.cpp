/*
 * Fills 16 bytes from the kernel's random source, stamps the version and variant bits over them
 * and prints them as lower-case hex.
 */
#include "lib/backup/uuid_v4.h"

#include <sys/random.h>

#include <cstdint>
#include <cstdio>
#include <random>

namespace vardik_lib::backup_commands {

std::string uuid_v4() {
  uint8_t bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  // After a failed read all 16 bytes are drawn again, not just the missing ones.
  if (got < sizeof bytes) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<uint8_t>(device());
  }
  // The high nibble becomes 4, so 0xAB turns into 0x4B.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  // The top two bits become 10, so 0xFF turns into 0xBF.
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

}  // namespace vardik_lib::backup_commands
