#include "conversion/log_follower.h"

#include <cstring>
#include <utility>

#include "common/rtf_escape.h"

namespace ravenlog {

LogFollower::LogFollower(const ChannelSettings& settings) : LogFollower(settings, State{}) {}

LogFollower::LogFollower(const ChannelSettings& settings, State state) : state_(std::move(state)) {
  for (int c = 0; c < kChannelCount; ++c) shown_[c] = settings.shown(static_cast<Channel>(c));
}

void LogFollower::feed(std::string_view bytes, std::string& body) {
  state_.offset += bytes.size();
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  if (p != end && state_.afterCr) {
    state_.afterCr = false;
    if (*p == '\n') ++p;
  }
  while (p != end) {
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
    if (cr == nullptr) {
      state_.pending.append(p, end);
      return;
    }
    if (state_.pending.empty()) {
      convertLine(std::string_view(p, static_cast<std::size_t>(cr - p)), body);
    } else {
      state_.pending.append(p, cr);
      convertLine(state_.pending, body);
      state_.pending.clear();
      state_.pending.shrink_to_fit();  // a long line must not keep its memory for good
    }
    p = cr + 1;
    if (p == end) {
      state_.afterCr = true;
    } else if (*p == '\n') {
      ++p;
    }
  }
}

void LogFollower::finish(std::string& body) {
  if (state_.pending.empty()) return;
  const std::string line = std::move(state_.pending);
  state_.pending.clear();
  convertLine(line, body);
}

void LogFollower::convertLine(std::string_view line, std::string& body) {
  ++state_.lines;
  if (state_.failed) return;
  if (line.empty() || line.front() != '{') {
    state_.failed = true;
    state_.failedLine = state_.lines;
    return;
  }
  const Channel channel = ChannelForCode(line.substr(1, 2));
  if (!shown_[ChannelIndex(channel)]) return;
  const std::string_view text = line.size() > 4 ? line.substr(4) : std::string_view();
  const ChannelInfo& info = InfoOf(channel);
  body += info.prefix;
  detail::AppendEscaped(body, text.data(), text.data() + text.size());
  body += info.suffix;
}

}  // namespace ravenlog
