#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/channels.h"
#include "conversion/line_ends.h"

namespace ravenlog {

// Converts a log as its bytes come, in pieces of any size: the body RTF of every complete line,
// exactly as the whole-file conversion (ConvertLogBytes) writes it, without the format message it
// puts first. Lines are read as line_ends.h has them: a line without its end waits for the next
// piece, and finish() takes it as the last line, as the whole-file conversion does at the end of
// the file. After a format failure lines are only counted.
class LogFollower {
 public:
  // Where the scan stands; copyable, so that a loader can hand it over to following.
  struct State {
    std::uint64_t offset = 0;  // bytes of the log taken so far
    std::size_t lines = 0;     // complete lines so far
    bool failed = false;       // a line did not begin with "{"
    std::size_t failedLine = 0;
    line_ends::PieceState pieces;  // the line not ended yet, and whether an LF next is a line end's
  };

  explicit LogFollower(const ChannelSettings& settings);
  LogFollower(const ChannelSettings& settings, State state);

  // Takes the next bytes of the log and appends the body of the lines they complete to body.
  void feed(std::string_view bytes, std::string& body);
  // The end of the log: the line not ended yet, if any, counts and is converted.
  void finish(std::string& body);

  const State& state() const { return state_; }
  std::size_t lineCount() const { return state_.lines; }
  bool failed() const { return state_.failed; }
  // 1-based number of the line that failed the format test.
  std::size_t failedLine() const { return state_.failedLine; }
  std::uint64_t offset() const { return state_.offset; }
  bool hasPendingLine() const { return !state_.pieces.pending.empty(); }

 private:
  void convertLine(std::string_view line, std::string& body);

  std::array<bool, kChannelCount> shown_{};
  State state_;
};

}  // namespace ravenlog
