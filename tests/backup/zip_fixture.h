#pragma once
// Archives made by hand for the restore tests: each entry's bytes are compressed here with the
// method's own library and laid out as local headers, central directory and end record, so
// that methods our writer never uses (bzip2, LZMA, zstd, xz, Deflate64) and broken archives
// can be built exactly.
#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vardik_lib::test {

struct RawEntry {
  std::string name;
  uint16_t method = 0;
  std::string data;  // as stored (already compressed)
  uint32_t crc = 0;
  uint32_t size = 0;
  uint16_t flags = 0;
  uint64_t zip64_size = 0;  // when set: the declared size, written in a ZIP64 extra field
  uint32_t external = 0;    // the central directory's external attributes (Unix mode << 16)
};

inline uint32_t crc_of(const std::string& text) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

inline std::string deflate_raw(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::string bzip2_of(const std::string& text) {
  std::string out(text.size() + text.size() / 100 + 600, '\0');
  unsigned int size = static_cast<unsigned int>(out.size());
  BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(text.data()), static_cast<unsigned int>(text.size()),
                           9, 0, 0);
  out.resize(size);
  return out;
}

inline std::string zstd_of(const std::string& text) {
  std::string out(ZSTD_compressBound(text.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3));
  return out;
}

inline std::string xz_of(const std::string& text) {
  std::string out(lzma_stream_buffer_bound(text.size()), '\0');
  size_t pos = 0;
  lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                          reinterpret_cast<uint8_t*>(out.data()), &pos, out.size());
  out.resize(pos);
  return out;
}

// The zip form of LZMA: version 2 bytes, properties size 2 bytes, the 5 properties, raw data
// ending in an end marker (general purpose bit 1).
inline std::string lzma_zip_of(const std::string& text) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_alone_encoder(&stream, &options) != LZMA_OK) throw std::runtime_error("lzma encoder");
  std::string alone(text.size() + text.size() / 2 + 1024, '\0');
  stream.next_in = reinterpret_cast<const uint8_t*>(text.data());
  stream.avail_in = text.size();
  stream.next_out = reinterpret_cast<uint8_t*>(alone.data());
  stream.avail_out = alone.size();
  if (lzma_code(&stream, LZMA_FINISH) != LZMA_STREAM_END) throw std::runtime_error("lzma");
  alone.resize(stream.total_out);
  lzma_end(&stream);
  // .lzma: 5 property bytes, 8 size bytes, then the data.
  return std::string("\x10\x02\x05\x00", 4) + alone.substr(0, 5) + alone.substr(13);
}

inline RawEntry entry_with(const std::string& name, uint16_t method, const std::string& text) {
  RawEntry entry{name, method, text, crc_of(text), static_cast<uint32_t>(text.size()), 0};
  switch (method) {
    case 0: break;
    case 8: entry.data = deflate_raw(text); break;
    case 12: entry.data = bzip2_of(text); break;
    case 14: entry.data = lzma_zip_of(text); entry.flags = 2; break;
    case 93: entry.data = zstd_of(text); break;
    case 95: entry.data = xz_of(text); break;
    default: break;  // other methods: the text stands for their data
  }
  return entry;
}

inline void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

inline std::string build_zip(const std::vector<RawEntry>& entries) {
  std::string out, central;
  for (const RawEntry& e : entries) {
    const auto offset = static_cast<uint32_t>(out.size());
    put32(out, 0x04034B50);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, e.crc);
    std::string extra;
    if (e.zip64_size != 0) {
      put16(extra, 1);
      put16(extra, 8);
      put32(extra, static_cast<uint32_t>(e.zip64_size));
      put32(extra, static_cast<uint32_t>(e.zip64_size >> 32));
    }
    const uint32_t size = e.zip64_size != 0 ? 0xFFFFFFFFu : e.size;
    put32(out, static_cast<uint32_t>(e.data.size()));
    put32(out, size);
    put16(out, static_cast<uint32_t>(e.name.size()));
    put16(out, static_cast<uint32_t>(extra.size()));
    out += e.name + extra + e.data;

    put32(central, 0x02014B50);
    put16(central, 0x031E);
    put16(central, 20);
    put16(central, e.flags);
    put16(central, e.method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, e.crc);
    put32(central, static_cast<uint32_t>(e.data.size()));
    put32(central, size);
    put16(central, static_cast<uint32_t>(e.name.size()));
    put16(central, static_cast<uint32_t>(extra.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, e.external);
    put32(central, offset);
    central += e.name + extra;
  }
  const auto central_offset = static_cast<uint32_t>(out.size());
  out += central;
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(central.size()));
  put32(out, central_offset);
  put16(out, 0);
  return out;
}

}  // namespace vardik_lib::test
