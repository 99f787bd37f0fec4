#pragma once

#include <filesystem>
#include <optional>

#include "common/byte_buffer.h"
#include "common/file_errors.h"

namespace ravenlog {

// Reads a whole file into bytes, as one snapshot: what the file holds when the read ends, even
// when it grows meanwhile. A large file is read in parts at once. After a failure bytes holds
// nothing of use.
std::optional<FileFailure> ReadWholeFile(const std::filesystem::path& file, ByteBuffer& bytes);

}  // namespace ravenlog
