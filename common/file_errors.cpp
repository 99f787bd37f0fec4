/*
 * Turns failure codes into the Russian words a user reads, and paths into UTF-8 and back.
 * RussianReason tries this program's own category first, then the platform's SystemReason, then
 * its errno words, and last the code's own message. LastFileError supplies errno values in the
 * generic category, which the errno step recognises.
 */
#include "common/file_errors.h"

#include <cerrno>

#include "common/platform.h"

namespace ravenlog {

namespace {

class FileErrorCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "ravenlog-file"; }
  std::string message(int value) const override {
    switch (static_cast<FileErrc>(value)) {
      case FileErrc::NotRegularFile: return "not a regular file";
    }
    return "unknown file error";
  }
};

}  // namespace

// Categories compare by address, so the one static object here is what makes the comparison in
// RussianReason work.
const std::error_category& FileCategory() {
  static const FileErrorCategory category;
  return category;
}

std::error_code MakeErrorCode(FileErrc error) { return {static_cast<int>(error), FileCategory()}; }

std::string RussianReason(std::error_code code) {
  if (code.category() == FileCategory()) {
    switch (static_cast<FileErrc>(code.value())) {
      case FileErrc::NotRegularFile: return "это не обычный файл";
    }
  }
  // Windows has codes of its own in the system category, and words for them.
  if (code.category() == std::system_category()) {
    // On Windows this may call RussianReason again, but with a generic code, which skips this
    // step, so the recursion ends.
    if (auto reason = SystemReason(code)) return *std::move(reason);
  }
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    switch (code.value()) {
      case ENOENT: return "файл или папка не найдены";
      case EACCES:
      case EPERM: return "нет доступа";
      case EROFS: return "диск доступен только для чтения";
      case ENOSPC: return "на диске нет места";
      case EISDIR: return "это папка, а не файл";
      case ENOTDIR: return "в пути есть файл там, где должна быть папка";
      case EBUSY:
      case ETXTBSY: return "файл занят другой программой";
      case EIO: return "ошибка ввода-вывода";
      case ENAMETOOLONG: return "слишком длинное имя";
      case ENOMEM: return "недостаточно памяти";
      default: break;
    }
  }
  std::string reason = "системная ошибка: ";
  reason += code.message();
  return reason;
}

std::string PathUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Call it straight after the failed call, before anything else can change errno.
std::error_code LastFileError() { return std::error_code(errno != 0 ? errno : EIO, std::generic_category()); }

}  // namespace ravenlog
