// One archive entry's content as decompressed, checked bytes (in the zip module).
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/backup/libzip_error_text.h"
#include "lib/backup/libzip_module.h"

namespace vardik_lib::backup_commands {
namespace {

constexpr uint16_t kMethodLzma = 14;
constexpr uint16_t kMethodZstd = 93;
constexpr uint16_t kMethodXz = 95;
constexpr size_t kChunk = 256 * 1024;

// A read buffer no larger than the entry needs (one byte more, to see its end): most entries
// are small notes, and a fresh zeroed 256 KiB for each of them was a good part of a restore.
size_t chunk_for(const zip_stat_t& stat, bool compressed) {
  const zip_uint64_t flag = compressed ? ZIP_STAT_COMP_SIZE : ZIP_STAT_SIZE;
  if ((stat.valid & flag) == 0) return kChunk;
  const zip_uint64_t size = compressed ? stat.comp_size : stat.size;
  return size < kChunk ? static_cast<size_t>(size) + 1 : kChunk;
}

std::string size_mismatch(const zip_stat_t& stat) {
  return std::string("Entry does not match its declared size: ") + (stat.name ? stat.name : "");
}

// Counts and size-limits what an entry yields before it reaches the sink, and checksums it
// when libzip does not (`check_crc`).
class CheckedSink {
 public:
  CheckedSink(const zip_stat_t& stat, const ByteSink& sink, bool check_crc)
      : stat_(stat), sink_(sink), check_crc_(check_crc) {}
  Status put(const char* data, size_t size) {
    if (size == 0) return {};
    total_ += size;
    if (total_ > stat_.size) return fail(size_mismatch(stat_));
    if (check_crc_) crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(data), size);
    return sink_(data, size);
  }
  Status finish() const {
    if (total_ != stat_.size) return fail(size_mismatch(stat_));
    if (check_crc_ && crc_ != stat_.crc) return fail(zip_error_text(ZIP_ER_CRC));
    return {};
  }

 private:
  const zip_stat_t& stat_;
  const ByteSink& sink_;
  const bool check_crc_;
  uint64_t total_ = 0;
  uLong crc_ = crc32_z(0, nullptr, 0);
};

Status bad_data() { return fail(zip_error_text(ZIP_ER_COMPRESSED_DATA)); }

// One decoder per raw method: fed compressed chunks, it hands decoded bytes to the sink.
class RawDecoder {
 public:
  virtual ~RawDecoder() = default;
  virtual Status feed(const uint8_t* data, size_t size, CheckedSink& out) = 0;
  virtual Status end(CheckedSink& out) = 0;
};

class ZstdDecoder : public RawDecoder {
 public:
  ZstdDecoder() : context_(ZSTD_createDCtx()), buffer_(ZSTD_DStreamOutSize()) {}
  ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }
  Status feed(const uint8_t* data, size_t size, CheckedSink& out) override {
    ZSTD_inBuffer in{data, size, 0};
    while (in.pos < in.size) {
      ZSTD_outBuffer block{buffer_.data(), buffer_.size(), 0};
      pending_ = ZSTD_decompressStream(context_, &block, &in);
      if (ZSTD_isError(pending_)) return bad_data();
      if (auto put = out.put(buffer_.data(), block.pos); !put) return put;
    }
    return {};
  }
  Status end(CheckedSink& out) override {
    // Flush what the decoder still holds; a frame left open means the data was cut short.
    while (pending_ != 0) {
      ZSTD_inBuffer in{nullptr, 0, 0};
      ZSTD_outBuffer block{buffer_.data(), buffer_.size(), 0};
      pending_ = ZSTD_decompressStream(context_, &block, &in);
      if (ZSTD_isError(pending_)) return bad_data();
      if (auto put = out.put(buffer_.data(), block.pos); !put) return put;
      if (block.pos == 0) break;
    }
    if (pending_ != 0) return bad_data();
    return {};
  }

 private:
  ZSTD_DCtx* context_;
  std::vector<char> buffer_;
  size_t pending_ = 0;
};

// xz streams, and LZMA entries turned into the .lzma form that liblzma reads.
class LzmaDecoder : public RawDecoder {
 public:
  explicit LzmaDecoder(bool xz) : xz_(xz), buffer_(kChunk) {}
  ~LzmaDecoder() override { lzma_end(&stream_); }
  Status start(uint64_t declared_size) {
    if (xz_) return lzma_stream_decoder(&stream_, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK ? Status{} : bad_data();
    declared_size_ = declared_size;
    return {};
  }
  Status feed(const uint8_t* data, size_t size, CheckedSink& out) override {
    if (!xz_ && !started_) {
      // The zip form: version (2 bytes), properties size (2 bytes), properties, raw LZMA.
      header_.insert(header_.end(), data, data + size);
      if (header_.size() < 4) return {};
      const size_t props = header_[2] | (header_[3] << 8);
      if (props != 5) return bad_data();
      if (header_.size() < 4 + props) return {};
      if (lzma_alone_decoder(&stream_, UINT64_MAX) != LZMA_OK) return bad_data();
      // The .lzma header: the 5 property bytes, then the uncompressed size (little endian).
      // With the size known the decoder accepts data with or without an end marker.
      uint8_t alone[13];
      std::copy(header_.begin() + 4, header_.begin() + 9, alone);
      for (int i = 0; i < 8; ++i) alone[5 + i] = static_cast<uint8_t>(declared_size_ >> (8 * i));
      started_ = true;
      std::vector<uint8_t> rest(header_.begin() + 9, header_.end());
      header_.clear();
      if (auto fed = run(alone, sizeof alone, LZMA_RUN, out); !fed) return fed;
      return run(rest.data(), rest.size(), LZMA_RUN, out);
    }
    return run(data, size, LZMA_RUN, out);
  }
  Status end(CheckedSink& out) override {
    if (!xz_ && !started_) return bad_data();
    if (auto fed = run(nullptr, 0, LZMA_FINISH, out); !fed) return fed;
    return finished_ ? Status{} : bad_data();
  }

 private:
  Status run(const uint8_t* data, size_t size, lzma_action action, CheckedSink& out) {
    stream_.next_in = data;
    stream_.avail_in = size;
    while (!finished_ && (stream_.avail_in > 0 || action == LZMA_FINISH)) {
      stream_.next_out = buffer_.data();
      stream_.avail_out = buffer_.size();
      const lzma_ret ret = lzma_code(&stream_, action);
      if (ret != LZMA_OK && ret != LZMA_STREAM_END) return bad_data();
      const size_t made = buffer_.size() - stream_.avail_out;
      if (auto put = out.put(reinterpret_cast<const char*>(buffer_.data()), made); !put) return put;
      if (ret == LZMA_STREAM_END) finished_ = true;
      else if (action == LZMA_FINISH && made == 0) break;
    }
    // Bytes after the end of the stream are not part of the entry's content.
    return {};
  }

  bool xz_;
  bool started_ = false;
  bool finished_ = false;
  uint64_t declared_size_ = 0;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  std::vector<uint8_t> header_;
  std::vector<uint8_t> buffer_;
};

bool decoded_here(uint16_t method) { return method == kMethodLzma || method == kMethodZstd || method == kMethodXz; }

// Either way the CRC and the declared size are checked.
class LibzipEntryReader final : public ZipEntryReader {
 public:
  LibzipEntryReader(zip_file_t* file, const zip_stat_t& stat, bool raw) : file_(file), stat_(stat), raw_(raw) {}
  ~LibzipEntryReader() override { zip_fclose(file_); }
  LibzipEntryReader(const LibzipEntryReader&) = delete;
  LibzipEntryReader& operator=(const LibzipEntryReader&) = delete;

  Status read_all(const ByteSink& sink) override { return raw_ ? read_raw(sink) : read_decoded(sink); }

 private:
  Status read_decoded(const ByteSink& sink) {
    // libzip checks the CRC itself when it reaches the end.
    CheckedSink out(stat_, sink, false);
    std::vector<char> buffer(chunk_for(stat_, false));
    for (;;) {
      const zip_int64_t n = zip_fread(file_, buffer.data(), buffer.size());
      if (n < 0) return fail(zip_error_strerror(zip_file_get_error(file_)));
      if (n == 0) break;
      if (auto put = out.put(buffer.data(), static_cast<size_t>(n)); !put) return put;
    }
    return out.finish();
  }

  Status read_raw(const ByteSink& sink) {
    CheckedSink out(stat_, sink, true);
    std::unique_ptr<RawDecoder> decoder;
    if (stat_.comp_method == kMethodZstd) {
      decoder = std::make_unique<ZstdDecoder>();
    } else {
      auto lzma = std::make_unique<LzmaDecoder>(stat_.comp_method == kMethodXz);
      if (auto started = lzma->start(stat_.size); !started) return started;
      decoder = std::move(lzma);
    }
    std::vector<uint8_t> buffer(chunk_for(stat_, true));
    for (;;) {
      const zip_int64_t n = zip_fread(file_, buffer.data(), buffer.size());
      if (n < 0) return fail(zip_error_strerror(zip_file_get_error(file_)));
      if (n == 0) break;
      if (auto fed = decoder->feed(buffer.data(), static_cast<size_t>(n), out); !fed) return fed;
    }
    if (auto ended = decoder->end(out); !ended) return ended;
    return out.finish();
  }

  zip_file_t* file_;
  zip_stat_t stat_;
  bool raw_;
};

}  // namespace

Result<std::unique_ptr<ZipEntryReader>> new_libzip_entry_reader(zip_t* archive, zip_uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) return fail(zip_error_text(archive));
  const bool raw = (stat.valid & ZIP_STAT_COMP_METHOD) && decoded_here(stat.comp_method);
  if (raw && (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
    return fail(zip_error_text(ZIP_ER_NOPASSWD));
  }
  zip_file_t* file = zip_fopen_index(archive, index, raw ? ZIP_FL_COMPRESSED : 0);
  if (file == nullptr) return fail(zip_error_text(archive));
  return std::make_unique<LibzipEntryReader>(file, stat, raw);
}

}  // namespace vardik_lib::backup_commands
