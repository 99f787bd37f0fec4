#include "common/file_errors.h"

#include <cerrno>

namespace ravenlog {

std::string RussianReason(std::error_code code) {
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
      default: break;
    }
  }
  std::string reason = "системная ошибка: ";
  reason += code.message();
  return reason;
}

std::error_code LastFileError() { return std::error_code(errno != 0 ? errno : EIO, std::generic_category()); }

}  // namespace ravenlog
