#pragma once
// libzip sets up a new Deflate stream (about 400 KB) for every entry and frees it afterwards.
// With the allocator's default padding, depending on where the heap's top falls, that memory
// goes back to the system after every file and is faulted in again for the next: in a
// 10,000-note backup that tripled the system time. While an archive is being written, the
// heap keeps a pad of 1 MiB at its top instead, and its buffers of up to 1 MiB come from the
// heap: mapped one by one (the stream's two of 132 KB, where no hole in the heap takes them),
// each is faulted in again for every file.
namespace vardik_lib::commands::backup {

class HeapTopPad {
 public:
  HeapTopPad();
  ~HeapTopPad();
  HeapTopPad(const HeapTopPad&) = delete;
  HeapTopPad& operator=(const HeapTopPad&) = delete;
};

}  // namespace vardik_lib::commands::backup
