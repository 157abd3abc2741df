#pragma once
// Whole-file reads of files a workspace names. A workspace may come from someone else, so
// a name can stand for a FIFO, a device or a socket: the open never blocks, and only a
// regular file (after following links) is read.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "lib/file_descriptor.h"
#include "lib/result.h"

namespace vardik_lib::commands::file {

// What a read of text answers when the bytes are not UTF-8.
inline constexpr std::string_view kNotUtf8 = "stream did not contain valid UTF-8";

inline constexpr size_t kNoSizeLimit = std::numeric_limits<size_t>::max();

enum class ReadFailure {
  Missing,     // nothing there (a dangling link too): the system's text
  NotRegular,  // a FIFO, device or socket: "Not a regular file (<path>)"
  TooLarge,    // over the caller's bound: "File is larger than <n> bytes (<path>)"
  Failed,      // any other failure: the system's text (a folder answers "Is a directory")
};

struct ReadError {
  ReadFailure kind;
  std::string text;
};

using ReadResult = std::expected<std::string, ReadError>;

// Opens for reading with O_NONBLOCK, so that neither a FIFO nor a device can stall the open.
std::expected<FileDescriptor, ReadError> open_without_blocking(const std::filesystem::path& path);

// Reads a descriptor from open_without_blocking whole, if it is a regular file of at most
// `max_bytes`; `path` names it in the error texts.
ReadResult read_opened_file(const FileDescriptor& fd, const std::filesystem::path& path,
                            size_t max_bytes = kNoSizeLimit);

// Both steps.
ReadResult read_regular_file(const std::filesystem::path& path, size_t max_bytes = kNoSizeLimit);

// The file's bytes, or the error's text.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// The file's bytes when they are UTF-8 text, else kNotUtf8.
Result<std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace vardik_lib::commands::file
