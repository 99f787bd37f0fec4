#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <windows.h>

#include "common/file_errors.h"
#include "common/platform.h"

namespace ravenlog {
namespace {

std::error_code LastSystemError() {
  const DWORD code = ::GetLastError();
  return {static_cast<int>(code != 0 ? code : ERROR_GEN_FAILURE), std::system_category()};
}

// The path as the wide Windows calls take it. A long one gets the \\?\ prefix, which lifts the
// limit of 260 characters; such a path must be absolute, with backslashes only.
std::wstring SystemPath(const std::filesystem::path& path) {
  std::wstring wide = path.wstring();
  constexpr std::size_t kShortEnough = MAX_PATH - 12;
  if (wide.size() < kShortEnough || wide.rfind(LR"(\\?\)", 0) == 0) return wide;
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return wide;
  wide = absolute.lexically_normal().wstring();
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  if (wide.rfind(LR"(\\)", 0) == 0) return LR"(\\?\UNC\)" + wide.substr(2);
  return LR"(\\?\)" + wide;
}

HANDLE Handle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

std::string Utf8(const wchar_t* text, int length) {
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
  if (bytes > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr);
  return out;
}

// The codes that have a POSIX counterpart get the same words as on Linux.
int PosixCounterpart(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    default: return 0;
  }
}

// The system's message in Russian when Windows has it, else in the system's own language; the
// first letter made small and the final stop dropped, as the text follows a colon.
std::optional<std::string> SystemMessage(DWORD code) {
  for (const DWORD language : {static_cast<DWORD>(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA)), DWORD{0}}) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) continue;
    std::wstring text(buffer, length);
    ::LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.')) {
      text.pop_back();
    }
    if (text.empty()) continue;
    wchar_t& first = text.front();
    if ((first >= L'A' && first <= L'Z') || (first >= L'\x0410' && first <= L'\x042F')) {
      first = static_cast<wchar_t>(first + 0x20);
    } else if (first == L'\x0401') {
      first = L'\x0451';
    }
    return Utf8(text.data(), static_cast<int>(text.size()));
  }
  return std::nullopt;
}

}  // namespace

std::error_code OpenRegularFile(const std::filesystem::path& path, NativeFile& file, std::uint64_t& size,
                                FileIdentity& identity) {
  file = kNoFile;
  size = 0;
  // Shared for writing and deletion: the game keeps its log open while it writes, and may rename
  // or remove it meanwhile. Backup semantics lets a folder open, so that it is told as a folder.
  const HANDLE handle =
      ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastSystemError();
  BY_HANDLE_FILE_INFORMATION info{};
  const DWORD type = ::GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return MakeErrorCode(FileErrc::NotRegularFile);
  }
  if (!::GetFileInformationByHandle(handle, &info)) {
    const std::error_code code = LastSystemError();
    ::CloseHandle(handle);
    return code;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(handle);
    return std::make_error_code(std::errc::is_a_directory);
  }
  file = reinterpret_cast<NativeFile>(handle);
  size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  identity = {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return {};
}

std::error_code ReadFileAt(NativeFile file, std::uint64_t offset, char* out, std::size_t length,
                           std::size_t& got) {
  got = 0;
  // An offset of its own for every call, so that threads reading other parts do not disturb it.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  const auto ask = static_cast<DWORD>(std::min<std::size_t>(length, std::size_t{1} << 30));
  if (!::ReadFile(Handle(file), out, ask, &read, &at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return {};
    return LastSystemError();
  }
  got = read;
  return {};
}

void CloseFile(NativeFile file) {
  if (file != kNoFile) ::CloseHandle(Handle(file));
}

std::error_code CreateNewFile(const std::filesystem::path& path, NativeFile& file) {
  file = kNoFile;
  const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
      return std::make_error_code(std::errc::file_exists);
    return LastSystemError();
  }
  file = reinterpret_cast<NativeFile>(handle);
  return {};
}

std::error_code WriteAll(NativeFile file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::size_t{1} << 30));
    if (!::WriteFile(Handle(file), bytes.data(), ask, &written, nullptr)) return LastSystemError();
    if (written == 0) return {static_cast<int>(ERROR_WRITE_FAULT), std::system_category()};
    bytes.remove_prefix(written);
  }
  return {};
}

std::error_code CopyPermissions(const std::filesystem::path&, NativeFile) { return {}; }

std::error_code FlushToDisk(NativeFile file) {
  if (!::FlushFileBuffers(Handle(file))) return LastSystemError();
  return {};
}

std::error_code RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A read-only "color.ini" or one another program holds without sharing deletion fails here, and
  // stays as it was.
  // Windows refuses to replace a read-only file; said here too, since not every file system does.
  const DWORD attributes = ::GetFileAttributesW(SystemPath(to).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return {static_cast<int>(ERROR_ACCESS_DENIED), std::system_category()};
  }
  if (!::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return LastSystemError();
  }
  return {};
}

// Large pages on Windows need a privilege users do not have, and only fresh allocations get them.
void AdviseHugePages(void*, std::size_t) {}

std::error_code PortableCode(std::error_code code) {
  if (code.category() != std::system_category()) return code;
  if (const int posix = PosixCounterpart(static_cast<DWORD>(code.value())))
    return {posix, std::generic_category()};
  return code;
}

std::optional<std::string> SystemReason(std::error_code code) {
  if (code.category() != std::system_category()) return std::nullopt;
  const std::error_code portable = PortableCode(code);
  if (portable != code) return RussianReason(portable);
  return SystemMessage(static_cast<DWORD>(code.value()));
}

}  // namespace ravenlog
