#include "common/file_read.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "common/parallel.h"
#include "common/platform.h"

namespace ravenlog {

InputFile::InputFile(InputFile&& other) noexcept
    : file_(std::exchange(other.file_, kNoFile)),
      size_(other.size_),
      id_(other.id_),
      path_(std::move(other.path_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    close();
    file_ = std::exchange(other.file_, kNoFile);
    size_ = other.size_;
    id_ = other.id_;
    path_ = std::move(other.path_);
  }
  return *this;
}

InputFile::~InputFile() { close(); }

void InputFile::close() {
  CloseFile(file_);
  file_ = kNoFile;
}

std::optional<FileFailure> InputFile::open(const std::filesystem::path& path) {
  close();
  path_ = path;
  size_ = 0;
  if (const std::error_code code = OpenRegularFile(path, file_, size_, id_)) return FileFailure(path, code);
  return std::nullopt;
}

std::optional<FileFailure> InputFile::readAt(std::uint64_t offset, char* out, std::size_t length,
                                             std::size_t& got) const {
  got = 0;
  while (got < length) {
    std::size_t n = 0;
    if (const std::error_code code = ReadFileAt(file_, offset + got, out + got, length - got, n)) {
      return FileFailure(path_, code);
    }
    if (n == 0) break;
    got += n;
  }
  return std::nullopt;
}

namespace {

// Reads [0, expected) in parts at once; false when a part came short (the file shrank).
std::optional<FileFailure> ReadInParts(const InputFile& file, unsigned parts, char* out, std::size_t expected,
                                       bool& complete) {
  std::vector<std::optional<FileFailure>> failures(parts);
  std::vector<char> whole(parts, 0);
  const std::size_t step = expected / parts;
  ParallelFor(parts, [&](std::size_t i) {
    const std::size_t from = step * i;
    const std::size_t to = i + 1 == parts ? expected : step * (i + 1);
    std::size_t got = 0;
    failures[i] = file.readAt(from, out + from, to - from, got);
    whole[i] = got == to - from;
  });
  for (auto& failure : failures) {
    if (failure) return std::move(failure);
  }
  complete = std::all_of(whole.begin(), whole.end(), [](char b) { return b != 0; });
  return std::nullopt;
}

// Appends what the file holds from offset to its end. Read through a small buffer first, so that
// the usual case, nothing more, does not grow the bytes.
std::optional<FileFailure> ReadOn(const InputFile& file, std::uint64_t offset, ByteBuffer& bytes) {
  std::array<char, std::size_t{64} * 1024> probe;
  for (;;) {
    std::size_t got = 0;
    if (auto failure = file.readAt(offset, probe.data(), probe.size(), got)) return failure;
    bytes.append(std::string_view(probe.data(), got));
    offset += got;
    if (got < probe.size()) return std::nullopt;
  }
}

}  // namespace

std::optional<FileFailure> ReadAll(const InputFile& file, ByteBuffer& bytes) {
  bytes.release();
  try {
    const std::uint64_t size = file.size();
    if (size >= SIZE_MAX) return FileFailure(file.path(), std::make_error_code(std::errc::not_enough_memory));
    const auto expected = static_cast<std::size_t>(size);
    // The size known at opening is read first (in parts when it is large); then on from its end,
    // since the game may still be writing the log.
    bytes.reserve(expected + 1);
    bytes.resizeUninitialized(expected);
    bool complete = false;
    if (auto failure = ReadInParts(file, WorkerCount(expected), bytes.data(), expected, complete)) {
      bytes.release();
      return failure;
    }
    std::uint64_t offset = expected;
    if (!complete) {
      // The file shrank part of the way: read it again in one go from its start.
      bytes.clear();
      offset = 0;
    }
    if (auto failure = ReadOn(file, offset, bytes)) {
      bytes.release();
      return failure;
    }
  } catch (const std::bad_alloc&) {
    bytes.release();
    return FileFailure(file.path(), std::make_error_code(std::errc::not_enough_memory));
  }
  return std::nullopt;
}

std::optional<FileFailure> ReadWholeFile(const std::filesystem::path& path, ByteBuffer& bytes) {
  bytes.release();
  InputFile file;
  if (auto failure = file.open(path)) return failure;
  return ReadAll(file, bytes);
}

}  // namespace ravenlog
