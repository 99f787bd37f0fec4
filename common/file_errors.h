#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace ravenlog {

// A path as the user's messages and the documents show it: UTF-8 on every system, where
// path.string() on Windows would be the ANSI code page and lose what it cannot hold.
std::string PathUtf8(const std::filesystem::path& path);
// The path that UTF-8 text names (a command-line argument made UTF-8, a typed name).
std::filesystem::path PathFromUtf8(std::string_view utf8);

// A short Russian description of a file-system failure for the user, such as "файл не найден";
// codes without one of their own fall back to the system's message.
std::string RussianReason(std::error_code code);

// A file that could not be read or written: which one, the system's code, and the reason as the
// user reads it. Each caller words its own message around these.
struct FileFailure {
  FileFailure(std::filesystem::path failedPath, std::error_code failedCode)
      : path(std::move(failedPath)), code(failedCode), reason(RussianReason(failedCode)) {}

  std::filesystem::path path;
  std::error_code code;
  std::string reason;  // UTF-8, RussianReason(code)
};

// Failures of our own that the system has no code for.
enum class FileErrc {
  NotRegularFile = 1,  // a named pipe, a device or a socket: reading one could block or never end
};
const std::error_category& FileCategory();
std::error_code MakeErrorCode(FileErrc error);

// The code of the C library's last failed file call: errno, or EIO when the call left it unset.
std::error_code LastFileError();

}  // namespace ravenlog
