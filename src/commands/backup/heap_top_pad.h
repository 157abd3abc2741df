#pragma once
// libzip sets up a new Deflate stream (about 400 KB) for every entry and frees it afterwards.
// With the allocator's default padding, depending on where the heap's top falls, that memory
// goes back to the system after every file and is faulted in again for the next: in a
// 10,000-note backup that tripled the system time. While an archive is being written, the
// heap keeps a pad of 1 MiB at its top instead.
namespace vardik_lib::commands::backup {

class HeapTopPad {
 public:
  HeapTopPad();
  ~HeapTopPad();
  HeapTopPad(const HeapTopPad&) = delete;
  HeapTopPad& operator=(const HeapTopPad&) = delete;
};

}  // namespace vardik_lib::commands::backup
