#pragma once

#include <string>
#include <system_error>

namespace ravenlog {

// A short Russian description of a file-system failure for the user, such as "файл не найден";
// codes without one of their own fall back to the system's message.
std::string RussianReason(std::error_code code);

}  // namespace ravenlog
