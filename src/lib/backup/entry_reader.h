#pragma once
// Reads one archive entry's content as a stream of decompressed bytes. Store, Deflate and bzip2
// go through libzip; LZMA, zstd and xz, which this libzip cannot decode, are read raw and
// decoded here. Either way the CRC and the declared size are checked, and an entry that
// inflates beyond its declared size stops at once.
#include <zip.h>

#include <cstddef>
#include <functional>

#include "lib/result.h"

namespace vardik_lib::backup_commands {

using ByteSink = std::function<Status(const char* data, size_t size)>;

// An open entry, ready to be read once.
class EntryReader {
 public:
  static Result<EntryReader> open(zip_t* archive, zip_uint64_t index);
  EntryReader(EntryReader&& other) noexcept;
  EntryReader& operator=(EntryReader&&) = delete;
  ~EntryReader();

  const zip_stat_t& stat() const { return stat_; }
  Status read_all(const ByteSink& sink);

 private:
  EntryReader(zip_file_t* file, const zip_stat_t& stat, bool raw) : file_(file), stat_(stat), raw_(raw) {}
  Status read_decoded(const ByteSink& sink);
  Status read_raw(const ByteSink& sink);

  zip_file_t* file_;
  zip_stat_t stat_;
  bool raw_;
};

bool decoded_here(uint16_t method);

}  // namespace vardik_lib::backup_commands
