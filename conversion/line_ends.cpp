/*
 * Counts lines and cuts a buffer at line ends into consecutive pieces that together cover it all.
 */
#include "conversion/line_ends.h"

#include <algorithm>

#include "common/rtf_escape.h"

namespace ravenlog::line_ends {

std::size_t CountLines(std::string_view bytes) {
  return detail::CountCarriageReturns(bytes.data(), bytes.data() + bytes.size()) + (EndsInsideLine(bytes) ? 1 : 0);
}

std::vector<std::string_view> CutAtLineEnds(std::string_view bytes, std::size_t count) {
  std::vector<std::string_view> pieces;
  const char* end = bytes.data() + bytes.size();
  std::size_t start = 0;
  for (std::size_t i = 1; i < count && start < bytes.size(); ++i) {
    // With 100 bytes and a count of 4 the targets are 25, 50 and 75. If a long first line moves
    // start to 60, the second search begins there, not at 50.
    const std::size_t target = std::max(start, bytes.size() / count * i);
    const std::size_t cr = bytes.find('\r', target);
    if (cr == std::string_view::npos) break;
    const auto past = static_cast<std::size_t>(PastLineEnd(bytes.data() + cr, end) - bytes.data());
    // Cutting here would leave an empty last piece; the rest is pushed after the loop instead.
    if (past == bytes.size()) break;
    pieces.push_back(bytes.substr(start, past - start));
    start = past;
  }
  pieces.push_back(bytes.substr(start));
  return pieces;
}

std::size_t PastLastLineEnd(std::string_view bytes) {
  const std::size_t cr = bytes.rfind('\r');
  if (cr == std::string_view::npos) return 0;
  return static_cast<std::size_t>(PastLineEnd(bytes.data() + cr, bytes.data() + bytes.size()) - bytes.data());
}

}  // namespace ravenlog::line_ends
