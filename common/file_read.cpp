#include "common/file_read.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "common/parallel.h"

namespace ravenlog {
namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File Open(const std::filesystem::path& file) {
  errno = 0;
  return File(std::fopen(file.c_str(), "rb"), &std::fclose);
}

// Reads [offset, offset + length) of a file through its own stream; false when it came short.
bool ReadRange(const std::filesystem::path& file, std::size_t offset, char* out, std::size_t length) {
  File stream = Open(file);
  if (!stream || std::fseek(stream.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, length, stream.get()) == length;
}

// Fills out (of the file's expected size) in parts at once, each through its own stream, and
// moves the stream to the end of what they read; false when a part came short.
bool ReadInParts(const std::filesystem::path& file, std::FILE* stream, unsigned parts, ByteBuffer& out) {
  const std::size_t expected = out.size();
  std::vector<char> ok(parts, 0);
  const std::size_t step = expected / parts;
  ParallelFor(parts, [&](std::size_t i) {
    const std::size_t from = step * i;
    const std::size_t to = i + 1 == parts ? expected : step * (i + 1);
    ok[i] = ReadRange(file, from, out.data() + from, to - from);
  });
  return std::all_of(ok.begin(), ok.end(), [](char b) { return b != 0; }) &&
         std::fseek(stream, static_cast<long>(expected), SEEK_SET) == 0;
}

// Appends what the stream holds from where it stands to its end.
void ReadToEnd(std::FILE* stream, ByteBuffer& out) {
  std::array<char, 64 * 1024> probe;
  for (;;) {
    const std::size_t got = std::fread(probe.data(), 1, probe.size(), stream);
    out.append(std::string_view(probe.data(), got));
    if (got < probe.size()) break;
  }
}

}  // namespace

std::optional<FileFailure> ReadWholeFile(const std::filesystem::path& file, ByteBuffer& bytes) {
  bytes.release();
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec))
    return FileFailure(file, std::make_error_code(std::errc::is_a_directory));
  File stream = Open(file);
  if (!stream) return FileFailure(file, LastFileError());
  const auto expected = static_cast<std::size_t>(std::filesystem::file_size(file, ec));
  if (ec) return FileFailure(file, ec);

  // The size known now is read first (in parts when it is large); the stream then reads on from
  // its end, since the game may still be writing the log.
  bytes.reserve(expected + 1);
  bytes.resizeUninitialized(expected);
  const unsigned parts = WorkerCount(expected);
  const bool complete = parts > 1 ? ReadInParts(file, stream.get(), parts, bytes)
                                  : std::fread(bytes.data(), 1, expected, stream.get()) == expected;
  if (!complete) {
    // The file shrank or failed part of the way: read it again in one go from its start.
    if (std::ferror(stream.get()) || std::fseek(stream.get(), 0, SEEK_SET) != 0) {
      return FileFailure(file, LastFileError());
    }
    bytes.clear();
  }
  ReadToEnd(stream.get(), bytes);
  if (std::ferror(stream.get())) {
    const std::error_code code = LastFileError();
    bytes.release();
    return FileFailure(file, code);
  }
  return std::nullopt;
}

}  // namespace ravenlog
