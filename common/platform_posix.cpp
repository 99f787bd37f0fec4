/*
 * Opens, reads, writes, syncs and renames files through POSIX calls, returning an empty code on
 * success. errno is cleared ahead of the calls that LastFileError reports on, so that an older
 * error is not taken for theirs. A NativeFile here is a descriptor, which stays open until
 * CloseFile is called on it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "common/file_errors.h"
#include "common/platform.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ravenlog {

std::error_code OpenRegularFile(const std::filesystem::path& path, NativeFile& file, std::uint64_t& size,
                                FileIdentity& identity) {
  file = kNoFile;
  size = 0;
  // O_NONBLOCK: opening a named pipe with no writer would otherwise wait for one. It changes
  // nothing for a regular file.
  errno = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return LastFileError();
  struct stat status {};
  // Asked of the descriptor, not the path, so the type, size and identity belong to the file
  // opened even if the path changes meanwhile.
  if (::fstat(fd, &status) != 0) {
    // Saved before close, which may change errno.
    const std::error_code code = LastFileError();
    ::close(fd);
    return code;
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return S_ISDIR(status.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                   : MakeErrorCode(FileErrc::NotRegularFile);
  }
  file = fd;
  size = static_cast<std::uint64_t>(status.st_size);
  identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return {};
}

std::error_code ReadFileAt(NativeFile file, std::uint64_t offset, char* out, std::size_t length,
                           std::size_t& got) {
  got = 0;
  for (;;) {
    errno = 0;
    // pread leaves the file position alone, so threads can share the descriptor. It may return
    // fewer bytes than asked; InputFile::readAt loops for the rest.
    const ssize_t n = ::pread(static_cast<int>(file), out, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastFileError();
    got = static_cast<std::size_t>(n);
    return {};
  }
}

void CloseFile(NativeFile file) {
  if (file != kNoFile) ::close(static_cast<int>(file));
}

std::error_code CreateNewFile(const std::filesystem::path& path, NativeFile& file) {
  file = kNoFile;
  // O_EXCL does not follow a link: a dangling one counts as something at the path.
  errno = 0;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return LastFileError();
  file = fd;
  return {};
}

std::error_code WriteAll(NativeFile file, std::string_view bytes) {
  while (!bytes.empty()) {
    errno = 0;
    const ssize_t n = ::write(static_cast<int>(file), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write may take only part: 4 of 10 bytes leaves 6 for the next round. Zero counts as a
    // failure, so the loop cannot spin.
    if (n <= 0) return LastFileError();
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code CopyPermissions(const std::filesystem::path& from, NativeFile file) {
  struct stat before {};
  // With no regular file to copy from, the new file keeps its own bits and this succeeds.
  if (::stat(from.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return {};
  struct stat made {};
  errno = 0;
  if (::fstat(static_cast<int>(file), &made) != 0) return LastFileError();
  // Only the read, write and execute bits; set-user-ID, set-group-ID and sticky are left out.
  const mode_t bits = before.st_mode & 0777;
  if ((made.st_mode & 0777) != bits && ::fchmod(static_cast<int>(file), bits) != 0) return LastFileError();
  return {};
}

std::error_code FlushToDisk(NativeFile file) {
  errno = 0;
  if (::fsync(static_cast<int>(file)) != 0) return LastFileError();
  return {};
}

std::error_code RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  return ec;
}

void AdviseHugePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  if (bytes < 2 * kHuge) return;
  // Rounded inwards to whole 2 MiB pages, so neighbouring memory is left out: 5 MiB starting at
  // address 1 MiB becomes the range from 2 to 6 MiB.
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

std::error_code PortableCode(std::error_code code) { return code; }

// Nothing here, so RussianReason goes on to its errno words.
std::optional<std::string> SystemReason(std::error_code) { return std::nullopt; }

}  // namespace ravenlog
