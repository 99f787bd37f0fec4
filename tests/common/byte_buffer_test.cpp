/*
 * Checks that the byte buffer keeps its content through growing, shrinking, copying, moving and
 * being taken as a string. Capacity is checked beside content, since spare room is to vanish on a
 * shrink, a copy or a move. Pattern() supplies texts in which misplaced bytes show up.
 */
#include "common/byte_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace ravenlog {
namespace {

// A text long enough to make the buffer grow many times, and unlike at every place.
std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  // 7 and 26 share no factor, so each run of 26 holds every letter once, and the next run is
  // shifted by one: index 0 gives 'a', index 26 gives 'b'.
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return text;
}

TEST(ByteBuffer, GrowingThroughEveryWayOfWritingKeepsTheContent) {
  const std::string expected = Pattern(300000);
  ByteBuffer buffer;
  std::size_t at = 0;
  for (int step = 0; at < expected.size(); ++step) {
    // Sizes run 1, 38, 75 and so on up to 4996, then start again at 33; the minimum cuts the last
    // piece to what is left.
    const std::size_t n = std::min<std::size_t>(expected.size() - at, 1 + step * 37 % 5000);
    switch (step % 3) {
      case 0: buffer.append(std::string_view(expected).substr(at, n)); break;
      case 1: {
        char* room = buffer.room(n + 100);  // more room than is written
        expected.copy(room, n, at);
        buffer.commit(n);
        break;
      }
      default:
        buffer.resizeUninitialized(at + n);
        // data() is fetched after the resize, because growing may move the bytes.
        expected.copy(buffer.data() + at, n, at);
        break;
    }
    at += n;
    ASSERT_EQ(buffer.size(), at);
    ASSERT_GE(buffer.capacity(), buffer.size());
  }
  EXPECT_TRUE(buffer == expected);
}

TEST(ByteBuffer, ShrinkingGivesTheSpareCapacityBackAndKeepsTheContent) {
  const std::string text = Pattern(5000);
  ByteBuffer buffer;
  buffer.reserve(1 << 20);
  buffer.append(text);
  buffer.shrinkToFit();
  EXPECT_EQ(buffer.capacity(), text.size());
  EXPECT_TRUE(buffer == text);
  buffer.append("more");  // and it grows again from there
  EXPECT_TRUE(buffer == text + "more");

  buffer.clear();
  buffer.shrinkToFit();
  EXPECT_EQ(buffer.capacity(), 0u);
  EXPECT_TRUE(buffer.empty());
  EXPECT_NE(buffer.view().data(), nullptr);  // an empty view is still a valid string
}

TEST(ByteBuffer, CopiesHoldTheContentOnlyAndMovesLeaveNothingBehind) {
  ByteBuffer original;
  original.reserve(4096);
  original.append("{\\rtf1 copy}");
  const ByteBuffer copy = original;
  EXPECT_TRUE(copy == "{\\rtf1 copy}");
  // The 4096 bytes reserved in the original are not carried over to the copy.
  EXPECT_EQ(copy.capacity(), copy.size());

  ByteBuffer moved = std::move(original);
  EXPECT_TRUE(moved == "{\\rtf1 copy}");
  EXPECT_TRUE(original.empty());  // NOLINT: a moved-from buffer is empty
  EXPECT_EQ(original.capacity(), 0u);

  ByteBuffer assigned;
  assigned.append("old");
  assigned = copy;
  EXPECT_TRUE(assigned == "{\\rtf1 copy}");
  assigned = ByteBuffer();
  EXPECT_TRUE(assigned.empty());
}

TEST(ByteBuffer, TakeHandsTheContentOverAsAStringAndEmptiesTheBuffer) {
  const std::string text = Pattern(70000);
  ByteBuffer buffer;
  buffer.append(text);
  // str() comes first because it leaves the content in place, while take() empties the buffer.
  EXPECT_EQ(buffer.str(), text);
  EXPECT_EQ(buffer.take(), text);
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.capacity(), 0u);
  EXPECT_EQ(buffer.take(), "");
}

}  // namespace
}  // namespace ravenlog
