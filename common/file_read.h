#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/byte_buffer.h"
#include "common/file_errors.h"
#include "common/platform.h"

namespace ravenlog {

using FileId = FileIdentity;

// A regular file open for reading, closed with the object. Opening never waits: a folder, a named
// pipe, a device or a socket is refused at once, since reading one could block the program or
// never end.
class InputFile {
 public:
  InputFile() = default;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  std::optional<FileFailure> open(const std::filesystem::path& path);
  bool isOpen() const { return file_ != kNoFile; }
  const std::filesystem::path& path() const { return path_; }
  // The size when the file was opened.
  std::uint64_t size() const { return size_; }
  FileId id() const { return id_; }

  // Reads up to `length` bytes from `offset` into `out`; `got` is what was read, less than
  // `length` only at the end of the file. Safe to call from several threads at once.
  std::optional<FileFailure> readAt(std::uint64_t offset, char* out, std::size_t length, std::size_t& got) const;

 private:
  void close();

  NativeFile file_ = kNoFile;
  std::uint64_t size_ = 0;
  FileId id_;
  std::filesystem::path path_;
};

// Reads the whole of an open file into bytes, as one snapshot of that one file: a large file is
// read in parts at once, every part through the same open file, so a file renamed over the path
// meanwhile changes nothing. What the game appends while the read goes on is read too. A lack of
// memory is a failure (ENOMEM) like any other. After a failure bytes holds nothing of use.
std::optional<FileFailure> ReadAll(const InputFile& file, ByteBuffer& bytes);

// Opens a regular file and reads it whole.
std::optional<FileFailure> ReadWholeFile(const std::filesystem::path& path, ByteBuffer& bytes);

}  // namespace ravenlog
