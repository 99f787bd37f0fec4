// The view's layouts without a widget: segment heights, the scroll arithmetic over them, the width
// they are for and their pruning.
#include "ui/view/layout_cache.h"

#include <gtest/gtest.h>

#include <QFont>
#include <ostream>
#include <string>
#include <vector>

#include "rtf/document.h"
#include "ui/view/style_formats.h"

namespace ravenlog::view {

void PrintTo(const ScrollPos& pos, std::ostream* out) {
  *out << "{" << pos.segment << ", " << pos.offset << "}";
}

namespace {

constexpr int kWidth = 400;

rtf::Document Paragraphs(const std::vector<std::string>& texts) {
  rtf::DocumentBuilder builder;
  for (const std::string& text : texts) {
    builder.append(text, 0);
    builder.endParagraph();
  }
  return builder.finish();
}

std::vector<std::string> Lines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

// Words enough for several lines at kWidth.
std::string Words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "word ";
  return text;
}

class LayoutCacheTest : public ::testing::Test {
 protected:
  void Load(const std::vector<std::string>& texts, int width = kWidth) {
    document = Paragraphs(texts);
    styles.rebuild(document, QFont(QStringLiteral("DejaVu Sans"), 10), Qt::black);
    cache.reset();
    cache.setWidth(width);
    line = styles.lineStep();
    ASSERT_GT(line, 4);
  }

  rtf::Document document;
  StyleTable styles;
  LayoutCache cache{document, styles};
  int line = 0;  // the height of one line
};

TEST_F(LayoutCacheTest, SegmentHeights) {
  const std::string huge = Words(3000);  // 15 KB: cut into two segments
  Load({"one line", "", Words(200), huge});
  ASSERT_EQ(cache.count(), 5u);
  EXPECT_EQ(cache.heightOf(0), line);
  EXPECT_EQ(cache.heightOf(1), line) << "a blank line is as high as a line of text";
  EXPECT_GE(cache.layoutOf(2).layout.lineCount(), 3);
  EXPECT_GE(cache.heightOf(2), 3 * line);
  EXPECT_EQ(cache.layoutOf(3).segment.paragraph, 3u);
  EXPECT_EQ(cache.layoutOf(4).segment.paragraph, 3u);
  EXPECT_EQ(cache.layoutOf(4).segment.begin, cache.layoutOf(3).segment.end);
  EXPECT_EQ(cache.layoutOf(4).segment.end, huge.size());
  EXPECT_GT(cache.heightOf(3), 10 * line);
  EXPECT_EQ(cache.size(), 5u);

  Load({});
  EXPECT_EQ(cache.count(), 0u);
  EXPECT_EQ(cache.moveBy({}, 100), ScrollPos{});
  EXPECT_EQ(cache.maxTop(300), ScrollPos{});
}

TEST_F(LayoutCacheTest, MoveByCrossesSegments) {
  Load({"first", Words(200), "third", Words(3000), "last"});
  ASSERT_EQ(cache.count(), 6u);  // the fourth paragraph is two segments
  const int wrapped = cache.heightOf(1);
  const int cutFirst = cache.heightOf(3);
  struct Case {
    ScrollPos from;
    long long dy;
    ScrollPos to;
  };
  const std::vector<Case> cases = {
      {{0, 0}, 0, {0, 0}},
      {{0, 0}, line - 1, {0, line - 1}},
      {{0, 0}, line, {1, 0}},
      {{0, 3}, line + wrapped, {2, 3}},
      {{2, 3}, -(wrapped + 4), {0, line - 1}},
      {{1, 0}, -1, {0, line - 1}},
      {{3, 0}, cutFirst, {4, 0}},
      {{4, 2}, -3, {3, cutFirst - 1}},
      {{0, 5}, -100000, {0, 0}},
      {{4, 0}, 1000000, {6, 0}},
      {{6, 0}, -1, {5, line - 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cache.moveBy(c.from, c.dy), c.to)
        << "from {" << c.from.segment << ", " << c.from.offset << "} by " << c.dy;
  }
}

TEST_F(LayoutCacheTest, MaxTopPutsTheEndAtTheBottom) {
  Load(Lines(3));
  EXPECT_EQ(cache.maxTop(300), ScrollPos{}) << "shorter than the viewport";
  EXPECT_EQ(cache.maxTop(3 * line), ScrollPos{}) << "exactly as high";
  EXPECT_EQ(cache.maxTop(3 * line - 1), (ScrollPos{0, 1}));

  Load(Lines(100));
  EXPECT_EQ(cache.maxTop(10 * line + 5), (ScrollPos{89, line - 5}));
  EXPECT_EQ(cache.maxTop(20 * line), (ScrollPos{80, 0})) << "another viewport height";
  EXPECT_EQ(cache.maxTop(1), (ScrollPos{99, line - 1}));
}

TEST_F(LayoutCacheTest, AnotherWidthDropsTheLayouts) {
  Load({"one", Words(200), "three"});
  const int wide = cache.heightOf(1);
  cache.heightOf(0);
  const ScrollPos wideTop = cache.maxTop(2 * line);
  EXPECT_EQ(cache.size(), 3u);
  cache.setWidth(kWidth);
  EXPECT_EQ(cache.size(), 3u) << "the same width keeps them";

  cache.setWidth(kWidth / 2);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_GT(cache.heightOf(1), wide);
  const ScrollPos narrowTop = cache.maxTop(2 * line);
  EXPECT_NE(narrowTop, wideTop) << "the end moved down as the paragraph rewrapped";
  EXPECT_EQ(cache.moveBy(narrowTop, 2 * line), (ScrollPos{3, 0}));

  cache.setWidth(2);
  EXPECT_EQ(cache.width(), LayoutCache::kMinWidth);
  EXPECT_EQ(cache.size(), 0u);
}

TEST_F(LayoutCacheTest, PruneKeepsTheSegmentsAroundTheShownOnes) {
  Load(Lines(600));
  for (std::size_t s = 0; s < 150; ++s) cache.layoutOf(s);
  cache.prune(500, 10);
  EXPECT_EQ(cache.size(), 150u) << "few enough to keep, wherever they are";

  for (std::size_t s = 0; s < 600; ++s) cache.layoutOf(s);
  cache.prune(300, 10);
  // Segments 300 - kSpare to 300 + 10 + kSpare.
  EXPECT_EQ(cache.size(), 2 * LayoutCache::kSpare + 11);
  cache.prune(300, 10);
  EXPECT_EQ(cache.size(), 2 * LayoutCache::kSpare + 11);
  cache.prune(250, 10);
  EXPECT_EQ(cache.size(), 2 * LayoutCache::kSpare + 11 - 50) << "50 up: the lowest 50 go";
}

}  // namespace
}  // namespace ravenlog::view
