#include "conversion/line_ends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravenlog::line_ends {
namespace {

// Every way a log, or a piece of one, can end; the lines and the rest written out by hand.
struct Case {
  std::string bytes;
  std::vector<std::string> lines;
  bool endsInsideLine;
  std::size_t pastLastLineEnd;
};

const Case kCases[] = {
    {"", {}, false, 0},
    {"a", {"a"}, true, 0},
    {"a\r", {"a"}, false, 2},
    {"a\n", {"a\n"}, true, 0},
    {"a\r\n", {"a"}, false, 3},
    {"a\rb", {"a", "b"}, true, 2},
    {"a\r\nb", {"a", "b"}, true, 3},
    {"a\n\rb", {"a\n", "b"}, true, 3},
    {"\r", {""}, false, 1},
    {"\r\n", {""}, false, 2},
    {"\n", {"\n"}, true, 0},
    {"\r\r", {"", ""}, false, 2},
    {"a\r\n\n", {"a", "\n"}, true, 3},
    {"a\r\r\n", {"a", ""}, false, 4},
    {"\n\r\n", {"\n"}, false, 3},
    {"a\r\n\r\nb\r", {"a", "", "b"}, false, 7},
    {"ab\r\ncd\ref\r\n", {"ab", "cd", "ef"}, false, 11},
};

std::vector<std::string> Split(const std::vector<std::string_view>& pieces) {
  std::vector<std::string> lines;
  PieceState state;
  for (std::string_view piece : pieces)
    SplitPiece(piece, state, [&](std::string_view l) { lines.emplace_back(l); });
  FinishPieces(state, [&](std::string_view l) { lines.emplace_back(l); });
  return lines;
}

TEST(LineEnds, WholeBytes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(CountLines(c.bytes), c.lines.size());
    EXPECT_EQ(EndsInsideLine(c.bytes), c.endsInsideLine);
    EXPECT_EQ(PastLastLineEnd(c.bytes), c.pastLastLineEnd);
    EXPECT_EQ(Split({c.bytes}), c.lines);
  }
}

// Cut anywhere, one byte at a time included: a CR at the end of one piece gets its LF from the
// start of the next, and a line begun in one piece ends in a later one.
TEST(LineEnds, PiecesCutAnywhereGiveTheSameLines) {
  for (const Case& c : kCases) {
    const std::string_view bytes = c.bytes;
    for (std::size_t at = 0; at <= bytes.size(); ++at) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + " cut at " + std::to_string(at));
      EXPECT_EQ(Split({bytes.substr(0, at), bytes.substr(at)}), c.lines);
    }
    std::vector<std::string_view> bytewise;
    for (std::size_t i = 0; i < bytes.size(); ++i) bytewise.push_back(bytes.substr(i, 1));
    EXPECT_EQ(Split(bytewise), c.lines) << testing::PrintToString(c.bytes) << " byte by byte";
  }
}

// Cut for threads: whole lines in each piece, so that each counts and converts on its own.
TEST(LineEnds, CutsFallAfterWholeLineEnds) {
  for (const Case& c : kCases) {
    for (std::size_t count = 1; count <= 6; ++count) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + " in " + std::to_string(count));
      const std::vector<std::string_view> pieces = CutAtLineEnds(c.bytes, count);
      ASSERT_FALSE(pieces.empty());
      EXPECT_LE(pieces.size(), std::max<std::size_t>(count, 1));
      std::string joined;
      std::size_t lines = 0;
      std::vector<std::string> each;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        joined += pieces[i];
        lines += CountLines(pieces[i]);
        for (std::string& line : Split({pieces[i]})) each.push_back(line);
        if (i + 1 < pieces.size()) {
          EXPECT_FALSE(pieces[i].empty());
          EXPECT_FALSE(EndsInsideLine(pieces[i])) << "piece " << i;
          // Not between a CR and its LF.
          EXPECT_FALSE(pieces[i].back() == '\r' && pieces[i + 1].front() == '\n') << "piece " << i;
        }
      }
      EXPECT_EQ(joined, c.bytes);
      EXPECT_EQ(lines, c.lines.size());
      EXPECT_EQ(each, c.lines);
    }
  }
}

}  // namespace
}  // namespace ravenlog::line_ends
