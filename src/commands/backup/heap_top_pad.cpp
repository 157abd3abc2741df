#include "commands/backup/heap_top_pad.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vardik_lib::commands::backup {
namespace {

constexpr int kPadWhileWriting = 1 << 20;
constexpr int kDefaultPad = 128 * 1024;  // the allocator's own default, as is its mapping threshold

// Backups may be written by several threads at once: the first one in sets the pad, the last
// one out puts the default back.
std::mutex pad_mutex;
int writers = 0;

void set_top_pad([[maybe_unused]] int bytes) {
#if defined(__GLIBC__)
  mallopt(M_TOP_PAD, bytes);
  mallopt(M_MMAP_THRESHOLD, bytes);
#endif
}

}  // namespace

HeapTopPad::HeapTopPad() {
  const std::lock_guard lock(pad_mutex);
  if (writers++ == 0) set_top_pad(kPadWhileWriting);
}

HeapTopPad::~HeapTopPad() {
  const std::lock_guard lock(pad_mutex);
  if (--writers == 0) set_top_pad(kDefaultPad);
}

}  // namespace vardik_lib::commands::backup
