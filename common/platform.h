#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// What the core needs of the operating system, in one place: platform_posix.cpp or
// platform_windows.cpp implements it, chosen by CMake. Failures are system codes (errno on POSIX,
// GetLastError on Windows) that RussianReason words for the user.
namespace ravenlog {

// An open file: a descriptor on POSIX, a HANDLE on Windows.
using NativeFile = std::intptr_t;
inline constexpr NativeFile kNoFile = -1;

// Which file an open file is among all of the system's: its device (volume) and its number there
// (inode, file index). A log replaced under its name is another.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Opens a regular file for reading and tells its size and identity. Never waits: a folder, a
// named pipe, a device or a socket is refused at once. On Windows the file stays open to writers,
// to renames and to deletion, since the game holds its log open while it writes.
std::error_code OpenRegularFile(const std::filesystem::path& path, NativeFile& file, std::uint64_t& size,
                                FileIdentity& identity);

// Reads up to `length` bytes at `offset` in one call; `got` is 0 only at the end of the file.
// Safe to call from several threads at once on one file.
std::error_code ReadFileAt(NativeFile file, std::uint64_t offset, char* out, std::size_t length, std::size_t& got);

void CloseFile(NativeFile file);

// Creates a file for writing only where nothing is at the path, not even a dangling link;
// std::errc::file_exists when something is.
std::error_code CreateNewFile(const std::filesystem::path& path, NativeFile& file);

std::error_code WriteAll(NativeFile file, std::string_view bytes);

// Gives `file` the permission bits of the regular file at `from`, if there is one (POSIX; Windows
// files have no such bits to keep).
std::error_code CopyPermissions(const std::filesystem::path& from, NativeFile file);

// Waits until what was written to the file is on the disk.
std::error_code FlushToDisk(NativeFile file);

// Puts `from` in the place of `to` in one step, replacing what is there; written through to the
// disk on Windows.
std::error_code RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);

// Asks the system to back a large, not yet touched buffer with huge pages. A million-line log
// fills a few hundred MB, and on a 4 KiB page the page faults cost more than the conversion.
// Does nothing for small buffers or where the system offers no such hint.
void AdviseHugePages(void* data, std::size_t bytes);

// The POSIX code for a system code of this platform that has one (ERROR_FILE_NOT_FOUND is ENOENT),
// so that the tools' English messages read the same on every system; else the code itself.
std::error_code PortableCode(std::error_code code);

// The user's text for a system code of this platform that RussianReason has no words of its
// own for: the system's own Russian message on Windows, nothing on POSIX.
std::optional<std::string> SystemReason(std::error_code code);

}  // namespace ravenlog
