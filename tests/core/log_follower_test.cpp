#include "conversion/log_follower.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/rtf_document.h"
#include "test_support.h"

namespace ravenlog {
namespace {

using test::Defaults;

// Logs with every kind of line end, specials, short lines, hidden channels and format failures.
const char* const kLogs[] = {
    "",
    "{52}a",
    "{52}a\r",
    "{52}a\r\n",
    "{52}a\r\n{49}b\r\n{67}c",
    "{52}a\r{49}b\r\r\n",
    "{52}a\nb\r\n\n",
    "{52}} {x\\\r\n{5\r{\r\n{52X\r\n",
    "{52}a\r\n\r\n{52}b\r\n",
    "{52}a\r\nold line\r\n{52}d\r\n{52}e",
    "bad\r\n{52}a\r\n",
    "{52}a\r\n{49}b\r\n\n{52}c\r\n",
};

ChannelSettings WithHiddenChat() {
  ChannelSettings settings = Defaults();
  settings.at(ChannelIndex(Channel::GeneralChat), 0) = "0";
  return settings;
}

// Fed in pieces of any size and finished, the follower writes what the whole-file conversion writes.
TEST(LogFollower, PiecesOfAnySizeGiveTheWholeFileBody) {
  for (const ChannelSettings& settings : {Defaults(), WithHiddenChat()}) {
    for (const std::string log : kLogs) {
      NullProgress progress;
      const ConversionResult whole = ConvertLogBytes(log, settings, progress);
      for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, log.size() + 1}) {
        SCOPED_TRACE(::testing::Message() << "log '" << log << "', pieces of " << piece);
        LogFollower follower(settings);
        std::string body;
        for (std::size_t at = 0; at < log.size(); at += piece) {
          // Each piece through a copy of the state, as a loader hands it to following.
          LogFollower resumed(settings, follower.state());
          resumed.feed(std::string_view(log).substr(at, piece), body);
          follower = resumed;
        }
        EXPECT_EQ(follower.offset(), log.size());
        follower.finish(body);
        // The whole-file body begins with the format message, which the document puts first.
        const std::size_t message = whole.formatFailure ? FormatFailureBody().size() : 0;
        EXPECT_EQ(body, whole.body.substr(message));
        EXPECT_EQ(follower.lineCount(), whole.lineCount);
        EXPECT_EQ(follower.failed(), whole.formatFailure);
        if (whole.formatFailure) {
          EXPECT_EQ(follower.failedLine(), whole.failedLine);
        }
      }
    }
  }
}

// Without finish() a line waits for its end; an LF that comes after a CR in a later piece ends
// nothing more.
TEST(LogFollower, ALineWaitsForItsEnd) {
  LogFollower follower(Defaults());
  std::string body;
  struct Step {
    const char* piece;
    std::size_t lines;
    const char* body;
  };
  const Step steps[] = {
      {"{52}a\r\n{49}par", 1, "\\par\\b\\cf1 a \\b0\\cf0"},
      {"tial", 1, ""},
      {"\r", 2, "\\par\\cf2 partial \\cf0"},
      {"\n", 2, ""},  // belongs to the CR before: no empty line, no format failure
      {"{52}b\nc\r", 3, "\\par\\b\\cf1 b\nc \\b0\\cf0"},  // an LF not after a CR is text
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.piece);
    body.clear();
    follower.feed(step.piece, body);
    EXPECT_EQ(follower.lineCount(), step.lines);
    EXPECT_EQ(body, step.body);
    EXPECT_FALSE(follower.failed());
  }
  EXPECT_FALSE(follower.hasPendingLine());
}

}  // namespace
}  // namespace ravenlog
