// The backup archive's writer over libzip (in the zip module).
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>

#include "lib/backup/libzip_error_text.h"
#include "lib/backup/libzip_module.h"
#include "lib/os_error.h"

namespace vardik_lib::backup_commands {
namespace {

using commands::backup::EntryOptions;

// The largest file whose Deflate output surely fits the 32-bit sizes of an archive without ZIP64.
constexpr uint64_t kMaxEntrySize = 4293656963ull;

// The state behind one added file. libzip holds it as a raw pointer until ZIP_SOURCE_FREE deletes
// it, while `read_failure` is shared with the writer and so outlives it.
struct FileSource {
  FileOpener open;
  uint64_t size = 0;
  FileDescriptor fd;
  zip_error_t error{};
  std::shared_ptr<std::string> read_failure;

  // Records the error for libzip and returns the -1 that its callbacks fail with. Only the first
  // failure's text is kept, so a later one cannot hide the cause.
  zip_int64_t failed(int code, int err) {
    zip_error_set(&error, code, err);
    if (read_failure->empty()) *read_failure = os_error_text(err);
    return -1;
  }
};

// libzip drives this callback, mostly from within zip_close: the file is opened there, not in
// add_file, and closed again once its data has been read.
zip_int64_t file_source(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* source = static_cast<FileSource*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN: {
      auto opened = source->open();
      if (!opened) {
        // Stored before failed() runs, which would otherwise record the plain text of EINVAL in
        // place of the opener's own message.
        if (source->read_failure->empty()) *source->read_failure = opened.error();
        return source->failed(ZIP_ER_OPEN, EINVAL);
      }
      source->fd = std::move(*opened);
      return 0;
    }
    case ZIP_SOURCE_READ: {
      for (;;) {
        const ssize_t n = ::read(source->fd.get(), data, len);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return 0;
        return source->failed(ZIP_ER_READ, errno);
      }
    }
    case ZIP_SOURCE_CLOSE:
      source->fd.reset();
      return 0;
    case ZIP_SOURCE_STAT: {
      // Gives null, with the error already set, when libzip's buffer is too small for a
      // zip_stat_t.
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &source->error);
      if (st == nullptr) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE;
      st->size = source->size;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source->error, data, len);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&source->error);
      // The state is gone after this; no other path may delete it once the source has been
      // created.
      delete source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
      zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// A read failure of a file is kept so that the close can answer the system's text rather
// than libzip's.
class LibzipWriter final : public ZipWriter {
 public:
  explicit LibzipWriter(zip_t* archive) : archive_(archive), read_failure_(std::make_shared<std::string>()) {}
  ~LibzipWriter() override {
    if (archive_ != nullptr) zip_discard(archive_);
  }
  LibzipWriter(const LibzipWriter&) = delete;
  LibzipWriter& operator=(const LibzipWriter&) = delete;

  Status add_folder(const std::string& name, const EntryOptions& options) override {
    const zip_int64_t index = zip_dir_add(archive_, name.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0) return fail(zip_error_text(archive_));
    return finish_entry(index, S_IFDIR, options);
  }

  Status add_file(const std::string& name, FileOpener open, uint64_t size, const EntryOptions& options) override {
    // A size equal to the limit passes. The limit lies 1,310,333 bytes under 4 GiB, which leaves
    // room for data that Deflate makes larger.
    if (size > kMaxEntrySize) return fail("File too large for a backup archive (over 4 GiB): " + name);
    auto* state = new FileSource{std::move(open), size, FileDescriptor(), {}, read_failure_};
    zip_error_init(&state->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(file_source, state, &error);
    // Without a source there will be no ZIP_SOURCE_FREE call, so the state is still ours to
    // delete.
    if (source == nullptr) {
      std::string text = zip_error_strerror(&error);
      zip_error_fini(&error);
      zip_error_fini(&state->error);
      delete state;
      return fail(text);
    }
    zip_error_fini(&error);
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // A failed add leaves the source with us; freeing it also deletes the state through
      // file_source. After a successful add the archive owns it, so the later failures must not
      // free it.
      zip_source_free(source);
      return fail(zip_error_text(archive_));
    }
    if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), options.method, options.level) != 0) {
      return fail(zip_error_text(archive_));
    }
    return finish_entry(index, S_IFREG, options);
  }

  uint64_t entry_count() const override {
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    // After a successful close the handle is null and libzip answers -1, which becomes 0 here.
    return count > 0 ? static_cast<uint64_t>(count) : 0;
  }

  Status close() override {
    if (zip_close(archive_) == 0) {
      // A successful zip_close has freed the handle, so the destructor must not discard it again.
      // After a failed one it is still valid and is left for the destructor.
      archive_ = nullptr;
      return {};
    }
    return fail(read_failure_->empty() ? zip_error_text(archive_) : *read_failure_);
  }

 private:
  Status finish_entry(zip_int64_t index, uint32_t type_bits, const EntryOptions& options) {
    const auto at = static_cast<zip_uint64_t>(index);
    // Unix keeps the file mode in the upper 16 bits: a regular file with permissions 0644 has mode
    // 0100644 (0x81A4), stored as 0x81A40000.
    if (zip_file_set_external_attributes(archive_, at, 0, ZIP_OPSYS_UNIX, (type_bits | options.permissions) << 16) !=
            0 ||
        zip_file_set_dostime(archive_, at, options.stamp.time, options.stamp.date, 0) != 0) {
      return fail(zip_error_text(archive_));
    }
    return {};
  }

  zip_t* archive_;
  std::shared_ptr<std::string> read_failure_;
};

}  // namespace

Result<std::unique_ptr<ZipWriter>> new_libzip_writer(const std::filesystem::path& path) {
  int code = 0;
  // An archive already at this path counts as empty; the new content is written by close().
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) return fail(zip_error_text(code));
  return std::make_unique<LibzipWriter>(archive);
}

}  // namespace vardik_lib::backup_commands
