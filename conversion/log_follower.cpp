/*
 * Turns each complete line into body RTF as bytes arrive. Feeding and finishing both go through
 * convertLine, which shares one State, so a scan can be resumed from a copied State. After the
 * first format failure, lines still count but add nothing to the body.
 */
#include "conversion/log_follower.h"

#include <utility>

#include "common/rtf_escape.h"

namespace ravenlog {

LogFollower::LogFollower(const ChannelSettings& settings) : LogFollower(settings, State{}) {}

LogFollower::LogFollower(const ChannelSettings& settings, State state) : state_(std::move(state)) {
  for (int c = 0; c < kChannelCount; ++c) shown_[c] = settings.shown(static_cast<Channel>(c));
}

void LogFollower::feed(std::string_view bytes, std::string& body) {
  state_.offset += bytes.size();
  line_ends::SplitPiece(bytes, state_.pieces, [&](std::string_view line) { convertLine(line, body); });
}

void LogFollower::finish(std::string& body) {
  line_ends::FinishPieces(state_.pieces, [&](std::string_view line) { convertLine(line, body); });
}

// Characters 1 and 2 pick the channel and character 3 is skipped unchecked. A line of four
// characters or fewer still writes the channel's prefix and suffix.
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
