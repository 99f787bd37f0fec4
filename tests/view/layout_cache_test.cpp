// The view's layouts without a widget: segment heights, the scroll arithmetic over them, the width
// they are for and their pruning; then hit-testing and caret moves over them.
#include "ui/view/layout_cache.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QPoint>
#include <QTextLayout>
#include <QTextOption>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/colour.h"
#include "rtf/document.h"
#include "tests/rtf/rtf_test_support.h"
#include "ui/view/caret.h"
#include "ui/view/segment_map.h"
#include "ui/view/style_formats.h"
#include "ui/view/view_text.h"

namespace ravenlog::rtf {

// Builds small documents in memory, lays them out through a layout cache and checks the heights,
// scroll positions, hit tests and caret moves that come back. The fixture's Load fills the
// document, rebuilds the styles from it, resets the cache and sets its width, in that order; tests
// then ask the cache by segment or hand it to free functions. Many expected values are multiples
// of the fixture's line step, so they hold for whatever metrics the font has. Long paragraphs are
// compared with one QTextLayout over the whole text. Each PrintTo stands in its argument's
// namespace, where GoogleTest finds it by argument-dependent lookup.
void PrintTo(const TextPos& pos, std::ostream* out) { *out << "{" << pos.paragraph << ", " << pos.offset << "}"; }

}  // namespace ravenlog::rtf

namespace ravenlog::view {

void PrintTo(const ScrollPos& pos, std::ostream* out) { *out << "{" << pos.segment << ", " << pos.offset << "}"; }

namespace {

constexpr int kWidth = 400;

using rtf::test::Paragraphs;

// Each text is short enough for one line at kWidth, so segment n is paragraph n and the document
// is count * line high. The expected positions below rest on this.
std::vector<std::string> Lines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

// Words enough for several lines at kWidth.
std::string Words(int count) {
  // A word is five bytes with its blank, so Words(3000) is 15,000 bytes, and the text ends in a
  // blank.
  std::string text;
  for (int i = 0; i < count; ++i) text += "word ";
  return text;
}

class LayoutCacheTest : public ::testing::Test {
 protected:
  // The document is assigned in place under the cache, so the reset must follow it, or layouts of
  // the old text would stay. The assertion keeps offsets such as line - 5 from going negative;
  // when it fails it leaves only Load, not the test that called it.
  void Load(const std::vector<std::string>& texts, int width = kWidth) {
    document = Paragraphs(texts);
    styles.rebuild(document, QFont(QStringLiteral("DejaVu Sans"), 10), Qt::black);
    cache.reset();
    cache.setWidth(width);
    line = styles.lineStep();
    ASSERT_GT(line, 4);
  }

  // The document and the styles stand before the cache because it is constructed from both:
  // members are made in this order and destroyed in reverse.
  rtf::Document document;
  StyleTable styles;
  LayoutCache cache{document, styles};
  int line = 0;  // the height of one line
};

TEST_F(LayoutCacheTest, SegmentHeights) {
  const std::string huge = Words(3000);  // 15 KB: cut into two segments
  Load({"one line", "", Words(200), huge});
  // Three paragraphs of one segment each and two segments for the long one.
  ASSERT_EQ(cache.count(), 5u);
  EXPECT_EQ(cache.heightOf(0), line);
  EXPECT_EQ(cache.heightOf(1), line) << "a blank line is as high as a line of text";
  EXPECT_GE(cache.layoutOf(2).layout.lineCount(), 3);
  EXPECT_GE(cache.heightOf(2), 3 * line);
  EXPECT_EQ(cache.layoutOf(3).segment.paragraph, 3u);
  EXPECT_EQ(cache.layoutOf(4).segment.paragraph, 3u);
  // The cut neither drops nor repeats a byte: the second segment begins where the first ends and
  // runs to the paragraph's last byte.
  EXPECT_EQ(cache.layoutOf(4).segment.begin, cache.layoutOf(3).segment.end);
  EXPECT_EQ(cache.layoutOf(4).segment.end, huge.size());
  EXPECT_GT(cache.heightOf(3), 10 * line);
  // Asking for a height or a layout leaves the layout held, and all five segments have been asked
  // for.
  EXPECT_EQ(cache.size(), 5u);

  Load({});
  EXPECT_EQ(cache.count(), 0u);
  // With no segment to stand on, a move of any length and the lowest top are both the zero
  // position.
  EXPECT_EQ(cache.moveBy({}, 100), ScrollPos{});
  EXPECT_EQ(cache.maxTop(300), ScrollPos{});
}

TEST_F(LayoutCacheTest, MoveByCrossesSegments) {
  Load({"first", Words(200), "third", Words(3000), "last"});
  ASSERT_EQ(cache.count(), 6u);  // the fourth paragraph is two segments
  // Read from the cache rather than written as numbers, since how many lines the words take
  // depends on the font.
  const int wrapped = cache.heightOf(1);
  const int cutFirst = cache.heightOf(3);
  // A positive dy moves down. There are six segments, 0 to 5, so {6, 0} is the place just past the
  // text, where a move too far down stops.
  struct Case {
    ScrollPos from;
    long long dy;
    ScrollPos to;
  };
  // For {2, 3} moved up by wrapped + 4, 3 pixels reach the top of segment 2, wrapped more cross
  // segment 1, and the last one lands on the bottom pixel row of segment 0, line - 1.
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
  // The text is one pixel higher than the viewport, so the top goes down by just that pixel.
  EXPECT_EQ(cache.maxTop(3 * line - 1), (ScrollPos{0, 1}));

  Load(Lines(100));
  // 100 lines less a viewport of 10 lines and 5 pixels leave 90 * line - 5. That is 5 pixels above
  // the top of segment 90, hence line - 5 into segment 89.
  EXPECT_EQ(cache.maxTop(10 * line + 5), (ScrollPos{89, line - 5}));
  EXPECT_EQ(cache.maxTop(20 * line), (ScrollPos{80, 0})) << "another viewport height";
  EXPECT_EQ(cache.maxTop(1), (ScrollPos{99, line - 1}));
}

TEST_F(LayoutCacheTest, AnotherWidthDropsTheLayouts) {
  Load({"one", Words(200), "three"});
  const int wide = cache.heightOf(1);
  // Called only to have segment 0 laid out. The height above did so for segment 1, and maxTop does
  // so for segment 2, which makes the three held.
  cache.heightOf(0);
  const ScrollPos wideTop = cache.maxTop(2 * line);
  EXPECT_EQ(cache.size(), 3u);
  cache.setWidth(kWidth);
  EXPECT_EQ(cache.size(), 3u) << "the same width keeps them";

  cache.setWidth(kWidth / 2);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_GT(cache.heightOf(1), wide);
  // At either width two lines hold "three" and the last line of segment 1, so the top is in
  // segment 1, one line above its end, and its offset grows with that segment's height.
  const ScrollPos narrowTop = cache.maxTop(2 * line);
  EXPECT_NE(narrowTop, wideTop) << "the end moved down as the paragraph rewrapped";
  // {3, 0} is just past the three segments: one viewport height below the lowest top is exactly
  // the end.
  EXPECT_EQ(cache.moveBy(narrowTop, 2LL * line), (ScrollPos{3, 0}));

  // A width below kMinWidth is raised to it. That still differs from the width before, so the
  // layouts go.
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
  // Both ends of the range are kept, hence 11 and not 10: (310 + kSpare) - (300 - kSpare) + 1.
  // Pruning again at the same place finds nothing more to drop.
  cache.prune(300, 10);
  EXPECT_EQ(cache.size(), 2 * LayoutCache::kSpare + 11);
  // The range is now 250 - kSpare to 260 + kSpare. Pruning lays nothing out, and what lay below
  // 300 - kSpare is already gone, so what stays is the overlap of the two ranges, 50 fewer.
  cache.prune(250, 10);
  EXPECT_EQ(cache.size(), 2 * LayoutCache::kSpare + 11 - 50) << "50 up: the lowest 50 go";
}

TEST_F(LayoutCacheTest, HitTestingAndCaretPlaces) {
  Load(Lines(100));
  // The position at the top, the height in pixels and the left margin; the caret before a line's
  // first character therefore stands at x 4.
  const TextWindow window{{0, 0}, 10 * line, 4};
  EXPECT_EQ(PosAt(cache, window, {0, -20}), (rtf::TextPos{0, 0})) << "above the text";
  EXPECT_EQ(PosAt(cache, window, {1000, 2 * line + 1}), (rtf::TextPos{2, 6}));
  EXPECT_EQ(PosAt(cache, window, {1000, 100 * line}), (rtf::TextPos{9, 6}))
      << "below the viewport is its last line";
  // The upper half of segment 5 is scrolled off, so y 0 falls in its lower half, which is still
  // that line.
  EXPECT_EQ(PosAt(cache, {{5, line / 2}, 10 * line, 4}, {0, 0}), (rtf::TextPos{5, 0}));
  Load({"a", "b"});
  EXPECT_EQ(PosAt(cache, window, {1000, 5 * line}), (rtf::TextPos{1, 1})) << "below the text";

  Load(Lines(100));
  const std::optional<QPoint> caret = CaretPoint(cache, window, {3, 0});
  ASSERT_TRUE(caret.has_value());
  EXPECT_EQ(caret->x(), 4);
  EXPECT_GE(caret->y(), 3 * line);
  EXPECT_LT(caret->y(), 4 * line);
  // With the top two lines further down, the same caret stands two lines higher in the viewport.
  const std::optional<QPoint> scrolled = CaretPoint(cache, {{2, 0}, 10 * line, 4}, {3, 0});
  ASSERT_TRUE(scrolled.has_value());
  EXPECT_EQ(scrolled->y(), caret->y() - 2 * line);
  for (const rtf::TextPos pos : {rtf::TextPos{0, 0}, rtf::TextPos{3, 2}, rtf::TextPos{9, 6}}) {
    const std::optional<QPoint> point = CaretPoint(cache, window, pos);
    ASSERT_TRUE(point.has_value());
    EXPECT_EQ(PosAt(cache, window, *point), pos) << "the caret's point leads back to it";
  }
  // A place below the viewport has no point, and neither has one above it, which the next check
  // covers.
  EXPECT_EQ(CaretPoint(cache, window, {50, 0}), std::nullopt);
  EXPECT_EQ(CaretPoint(cache, {{10, 0}, 10 * line, 4}, {3, 0}), std::nullopt);

  EXPECT_EQ(TopShowing(cache, window, {5, 0}), std::nullopt) << "shows already";
  EXPECT_EQ(TopShowing(cache, window, {9, 0}), std::nullopt) << "the last whole line";
  EXPECT_EQ(TopShowing(cache, window, {10, 0}), (ScrollPos{1, 0}));
  EXPECT_EQ(TopShowing(cache, window, {40, 0}), (ScrollPos{31, 0}));
  // The line at the top has its first 4 pixels cut off, so it counts as not showing and the top
  // moves up to its start. A place above the viewport likewise brings its line to the top.
  EXPECT_EQ(TopShowing(cache, {{30, 4}, 10 * line, 4}, {30, 0}), (ScrollPos{30, 0}));
  EXPECT_EQ(TopShowing(cache, {{30, 0}, 10 * line, 4}, {12, 3}), (ScrollPos{12, 0}));
}

TEST_F(LayoutCacheTest, CaretMoves) {
  const std::string huge = Words(3000);
  Load({"abcdefgh", "ab", "abcdefgh", Words(200), huge, "alpha beta"});
  // The first four paragraphs are segments 0 to 3, so the long one is segments 4 and 5, and cut is
  // the byte where the second of them begins. The assertions below hold this before the moves rely
  // on it.
  const std::size_t cut = cache.layoutOf(5).segment.begin;
  ASSERT_GT(cut, 0u);
  ASSERT_EQ(cache.layoutOf(5).segment.paragraph, 4u);
  const rtf::TextPos end = DocumentEnd(document);

  // The first move stores its x as the goal and later moves aim for it: from offset 6 the caret
  // stops at the end of "ab", then returns to 6 on the next long line. Resetting the goal makes
  // the next move start from its own x.
  std::optional<qreal> goal;
  EXPECT_EQ(LineMove(cache, {0, 6}, 1, goal), (rtf::TextPos{1, 2}));
  ASSERT_TRUE(goal.has_value());
  EXPECT_EQ(LineMove(cache, {1, 2}, 1, goal), (rtf::TextPos{2, 6})) << "back at the goal";
  EXPECT_EQ(LineMove(cache, {2, 6}, -1, goal), (rtf::TextPos{1, 2}));
  goal.reset();
  EXPECT_EQ(LineMove(cache, {0, 3}, -1, goal), (rtf::TextPos{0, 0})) << "above the first line";
  goal.reset();
  EXPECT_EQ(LineMove(cache, {5, 2}, 1, goal), end) << "below the last line";
  goal.reset();
  const rtf::TextPos second = LineMove(cache, {3, 0}, 1, goal);
  EXPECT_EQ(second.paragraph, 3u);
  EXPECT_GT(second.offset, 0u) << "the second line of a wrapped paragraph";

  const rtf::TextPos lineEnd = LineEdge(cache, {3, 0}, true);
  EXPECT_EQ(lineEnd.paragraph, 3u);
  EXPECT_GT(lineEnd.offset, 0u);
  // The edge is that of the wrapped line, so it comes before the end of the paragraph.
  EXPECT_LT(lineEnd.offset, document.paragraphSize(3));
  // The move from offset 0 arrived at the left end of the second line, so the start of the line
  // there is the same place.
  EXPECT_EQ(LineEdge(cache, second, false), second);
  EXPECT_EQ(LineEdge(cache, {2, 3}, false), (rtf::TextPos{2, 0}));
  EXPECT_EQ(LineEdge(cache, {2, 3}, true), (rtf::TextPos{2, 8}));

  struct Move {
    rtf::TextPos from;
    int direction;
    bool word;
    rtf::TextPos to;
  };
  // By words, {5, 0} passes "alpha " and its blank to 6, and from the end at 10 the way back stops
  // at 6 too. At either end of the document a move stays where it is.
  const std::vector<Move> moves = {
      {{0, 8}, 1, false, {1, 0}},  // over the paragraph break
      {{1, 0}, -1, false, {0, 8}},         {{0, 0}, -1, false, {0, 0}}, {end, 1, false, end},
      {{4, cut}, -1, false, {4, cut - 1}},  // back over the cut into the segment before
      {{4, cut - 1}, 1, false, {4, cut}},  {{5, 0}, 1, true, {5, 6}},   {{5, 10}, -1, true, {5, 6}},
  };
  for (const Move& m : moves) {
    EXPECT_EQ(CharMove(cache, m.from, m.direction, m.word), m.to)
        << "from {" << m.from.paragraph << ", " << m.from.offset << "} by " << m.direction;
  }
}

// A line as its byte range and its top in 64ths of a pixel from the paragraph's top.
using Line = std::tuple<std::size_t, std::size_t, long long>;

// Qt's text engine measures in 64ths of a pixel, so whole numbers of them compare exactly where
// floating-point sums might not. For example, 17.25 becomes 1104.
long long In64ths(qreal y) { return std::llround(y * 64); }

// The lines of a paragraph, laid out whole by one layout as the cache lays out a segment: the
// first run's font, a format per run.
std::vector<Line> WholeLines(const rtf::Document& document, const StyleTable& styles, std::size_t paragraph,
                             int width) {
  // SIZE_MAX stands for the paragraph's end. The decoded text keeps the mapping both ways between
  // the document's UTF-8 bytes and the UTF-16 units that QTextLayout counts in.
  const DecodedText decoded = DecodeParagraph(document, paragraph, 0, SIZE_MAX);
  QList<QTextLayout::FormatRange> ranges;
  QFont font = styles.baseFont();
  for (const rtf::RunExtent run : document.runExtents(paragraph)) {
    // Runs are given in bytes but format ranges in UTF-16 units; left in bytes, they would drift
    // after the first character that is not ASCII.
    const qsizetype from = decoded.unitOf(run.begin), to = decoded.unitOf(run.end);
    // True for the first run alone, so this must come before the append. A paragraph without runs
    // keeps the base font.
    if (ranges.isEmpty()) font = styles.format(run.style).font();
    ranges.append({static_cast<int>(from), static_cast<int>(to - from), styles.format(run.style)});
  }
  QTextLayout layout(decoded.text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setFormats(ranges);
  std::vector<Line> lines;
  qreal y = 0;
  layout.beginLayout();
  // An invalid line means that the text is used up. The width has to be set before the next line
  // is created, because it decides how much text this one takes.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    // For the last line, start plus length is one past the last unit, so byteOf needs an entry for
    // the end of the text as well.
    lines.emplace_back(
        decoded.byteOf[static_cast<std::size_t>(line.textStart())],
        decoded.byteOf[static_cast<std::size_t>(line.textStart()) + static_cast<std::size_t>(line.textLength())],
        In64ths(y));
    y += line.height();
  }
  layout.endLayout();
  return lines;
}

TEST_F(LayoutCacheTest, LongParagraphsWrapAsIfLaidOutWhole) {
  // Where the nominal cuts fall: after a blank, inside a long word, between the halves of a
  // character outside the BMP or before a combining mark, and inside a run of another style.
  std::string mixed;
  // Three times kMaxBytes makes each of these texts long enough to be cut several times, so there
  // are pieces that hold neither end of the paragraph.
  for (int i = 0; mixed.size() < 3 * SegmentMap::kMaxBytes; ++i) {
    mixed += i % 7 == 0 ? "Ð¿ÑÐ¸Ð²ÐµÑ " : "word" + std::to_string(i) + ' ';
    if (i % 50 == 0) mixed += "ðð eÌÌ ";
    if (i % 300 == 0) mixed += std::string(700, 'w') + ' ';  // longer than a line: broken anywhere
  }
  std::string emoji;
  while (emoji.size() < 3 * SegmentMap::kMaxBytes) emoji += "ð";
  std::string marks;
  while (marks.size() < 3 * SegmentMap::kMaxBytes) marks += "aÌ";

  rtf::DocumentBuilder builder;
  const rtf::StyleId plain = builder.intern({});
  const rtf::StyleId bold = builder.intern({Colour::FromRgb(0xFF0000), 0, 32, true, false, false});
  // This short paragraph makes the mixed text paragraph 1, the number by which the end of the test
  // asks for it.
  builder.append("before", plain);
  builder.endParagraph();
  for (const std::string* text : {&mixed, &emoji, &marks}) {
    builder.append(*text, plain);
    builder.endParagraph();
  }
  // Styles that change every few hundred bytes, across every cut.
  for (std::size_t at = 0; at < mixed.size(); at += 300) {
    // The stretches alternate: the one at byte 0 is plain, at 300 bold, at 600 plain again. substr
    // shortens the last to what is left.
    builder.append(std::string_view(mixed).substr(at, 300), at / 300 % 2 == 0 ? plain : bold);
  }
  builder.endParagraph();
  builder.append("after", plain);
  document = builder.finish();
  // Load takes only plain texts, so its steps are done here by hand; the styles must come from the
  // new document before anything is laid out.
  styles.rebuild(document, QFont(QStringLiteral("DejaVu Sans"), 10), Qt::black);

  for (const int width : {kWidth, 97, 1500}) {
    // Where a piece starts depends on how the text before it wraps, so both orders have to end in
    // the same lines, whichever piece is asked for first.
    for (const bool backwards : {false, true}) {
      SCOPED_TRACE(testing::Message() << "width " << width << (backwards ? ", laid out from the end" : ""));
      cache.reset();
      cache.setWidth(width);
      // Backwards, each paragraph's last piece is asked for first.
      std::vector<std::vector<Line>> lines(document.paragraphCount());
      std::vector<std::size_t> order(cache.count());
      for (std::size_t s = 0; s < order.size(); ++s) order[s] = backwards ? order.size() - 1 - s : s;
      std::vector<std::vector<Line>> pieces(cache.count());
      std::vector<int> heights(cache.count());
      for (const std::size_t s : order) {
        const SegmentLayout& l = cache.layoutOf(s);
        // Laying a piece out can settle where it begins, so the cache is asked for the segment
        // afterwards and has to agree.
        EXPECT_EQ(l.segment.begin, cache.segmentAt(s).begin);
        heights[s] = l.height;
        for (int i = 0; i < l.lines; ++i) {
          // posOf turns a unit index within the piece into a place in the document. Its offset
          // counts from the paragraph's start, which makes it comparable with WholeLines.
          const QTextLine line = l.lineAt(i);
          pieces[s].emplace_back(l.posOf(line.textStart()).offset,
                                 l.posOf(line.textStart() + line.textLength()).offset, In64ths(line.y()));
        }
        // A begin above 0 means that the next segment continues this paragraph; only then must the
        // two meet.
        if (s + 1 < cache.count() && cache.segments().at(s + 1).begin > 0) {
          EXPECT_EQ(l.segment.end, cache.segmentAt(s + 1).begin) << "segment " << s;
        }
      }
      // The pieces one under the other, each at its height in whole pixels.
      long long top = 0;
      // Stacked only now, in document order, since the pieces may have been laid out from the end.
      // A segment that begins at 0 opens a paragraph and starts the count of top anew.
      for (std::size_t s = 0; s < pieces.size(); ++s) {
        if (cache.segments().at(s).begin == 0) top = 0;
        for (auto [from, to, y] : pieces[s])
          lines[cache.segments().at(s).paragraph].emplace_back(from, to, top + y);
        // Heights are in pixels and top in 64ths, so a piece 51 pixels high moves the next one
        // down by 3264.
        top += 64LL * heights[s];
      }
      for (std::size_t p = 0; p < document.paragraphCount(); ++p) {
        EXPECT_EQ(lines[p], WholeLines(document, styles, p, width)) << "paragraph " << p;
      }
      // And every place maps to the piece that shows it.
      for (std::size_t offset = 0; offset <= mixed.size(); offset += 97) {
        const std::size_t s = cache.segmentOf({1, offset});
        const Segment shown = cache.segmentAt(s);
        EXPECT_LE(shown.begin, offset);
        // The loop may also reach the place after the last byte. No piece ends beyond it, so there
        // the piece that ends with the text is the right one.
        EXPECT_TRUE(offset < shown.end || shown.end == mixed.size()) << offset;
      }
    }
  }
}

TEST_F(LayoutCacheTest, PiecesNotReachedCountAtAnEstimateUntilFound) {
  Load({"first", Words(40000), "last"});  // 200 KB: 25 pieces
  ASSERT_GT(cache.count(), 20u);
  const ScrollPos estimated = cache.maxTop(10 * line);
  EXPECT_LT(cache.size(), 5u) << "the end counted without laying out the paragraph";
  EXPECT_LT(estimated.segment, cache.count());

  // Found piece by piece while the program is idle, the starts make the end exact without a
  // layout kept.
  const std::size_t held = cache.size();
  // Counts the calls that report more to do. The slack of 5 below covers pieces whose start needs
  // no finding, such as the short paragraphs and the one at byte 0, and the last call, which
  // returns false.
  std::size_t calls = 0;
  while (cache.findStarts(0)) ++calls;
  EXPECT_TRUE(cache.allStartsKnown());
  EXPECT_GE(calls, cache.count() - 5) << "a piece a call with no time to spare";
  // Finding the starts adds nothing to the layouts held, so a long document does not fill the
  // cache while idle.
  EXPECT_EQ(cache.size(), held);
  const ScrollPos found = cache.maxTop(10 * line);

  // With every start known, both ways to the end must agree, and asking again after the last
  // pieces are laid out must not move it.
  const ScrollPos end = cache.endTop(10 * line);
  EXPECT_EQ(found, end);
  EXPECT_EQ(cache.maxTop(10 * line), end);
  EXPECT_EQ(cache.moveBy(end, 10LL * line), (ScrollPos{cache.count(), 0})) << "the end at the bottom";
  EXPECT_EQ(cache.moveBy(end, 10LL * line - 1).segment, cache.count() - 1);
  // Laid out from its start, the last pieces end where the paragraph does.
  const std::size_t lastPiece = cache.count() - 2;
  // The last segment is the paragraph "last", so the one before it is the end of the long
  // paragraph.
  EXPECT_EQ(cache.segmentAt(lastPiece).end, document.paragraphSize(1));
}

TEST_F(LayoutCacheTest, AFarJumpIntoALongParagraphShowsAGuessUntilTheStartsAreFound) {
  std::string text;
  // The changing numbers make neighbouring words differ, so text taken from the wrong place can be
  // told from the right one.
  for (int i = 0; text.size() < 40 * SegmentMap::kMaxBytes; ++i) text += "word" + std::to_string(i % 997) + ' ';
  Load({"first", text, "last"});
  const std::size_t lastPiece = cache.count() - 2;
  // With more than twice kPiecesPerJump, even the middle is at least that many pieces from the
  // start, too far to lay out everything before it within the limit.
  ASSERT_GT(lastPiece, 2 * LayoutCache::kPiecesPerJump);

  struct Jump {
    const char* name;
    std::function<std::size_t()> go;  // the piece shown at the top
  };
  // The second jump uses the comma operator: layoutOf is called for its effect, and the piece's
  // number is what the function returns.
  const std::vector<Jump> jumps = {
      {"to the end", [&] { return cache.endTop(10 * line).segment; }},
      {"to the middle", [&] { return cache.layoutOf(lastPiece / 2), lastPiece / 2; }},
  };
  for (const Jump& jump : jumps) {
    SCOPED_TRACE(jump.name);
    // Forgets the starts found after the jump before; with them known, the next jump would have
    // nothing to guess.
    cache.reset();
    cache.setWidth(kWidth);
    // The counter keeps running over resets and jumps, so the cost of this jump is the difference.
    const std::size_t made = cache.layoutsMade();
    const std::size_t shown = jump.go();
    EXPECT_LE(cache.layoutsMade() - made, LayoutCache::kPiecesPerJump) << "laid out from the paragraph's start";
    EXPECT_TRUE(cache.layoutOf(shown).provisional);
    // What shows follows on without a gap or a repeat, to the paragraph's end.
    const std::size_t until = std::min(lastPiece, shown + 3);
    for (std::size_t s = shown; s < until; ++s)
      EXPECT_EQ(cache.layoutOf(s).segment.end, cache.layoutOf(s + 1).segment.begin);
    // True when the jump landed within three pieces of the end. The 20 bytes compared are ASCII,
    // and the text itself is checked because matching offsets alone would not show a wrong
    // decoding.
    if (until == lastPiece) {
      const SegmentLayout& end = cache.layoutOf(lastPiece);
      EXPECT_EQ(end.segment.end, text.size());
      EXPECT_TRUE(end.decoded.text.endsWith(QString::fromStdString(text.substr(text.size() - 20))));
    }

    // And every place there maps to the piece that shows it.
    for (std::size_t offset = cache.layoutOf(shown).segment.begin; offset < cache.layoutOf(until).segment.end;
         offset += 3) {
      // Until the starts are found, the lookup has to follow the guessed ones that the layouts
      // use, or a click would reach another piece than the one drawn.
      const SegmentLayout& l = cache.layoutOf(cache.segmentOf({1, offset}));
      EXPECT_TRUE(l.segment.begin <= offset && offset < l.segment.end) << offset;
    }

    // The piece shown is provisional, so finding the real starts must replace at least that one
    // guess.
    const std::uint64_t replaced = cache.guessesReplaced();
    while (cache.findStarts(0)) {
    }
    EXPECT_GT(cache.guessesReplaced(), replaced);
    // Found, the starts lay every piece out as the whole paragraph wraps.
    std::vector<Line> lines;
    // Segment 0 is the paragraph "first", so segments 1 to lastPiece are the long one, and its top
    // is 0.
    long long top = 0;
    for (std::size_t s = 1; s <= lastPiece; ++s) {
      const SegmentLayout& l = cache.layoutOf(s);
      EXPECT_FALSE(l.provisional) << s;
      for (int i = 0; i < l.lines; ++i) {
        const QTextLine line = l.lineAt(i);
        lines.emplace_back(l.posOf(line.textStart()).offset, l.posOf(line.textStart() + line.textLength()).offset,
                           top + In64ths(line.y()));
      }
      top += 64LL * l.height;
    }
    EXPECT_EQ(lines, WholeLines(document, styles, 1, kWidth));
  }
}

TEST_F(LayoutCacheTest, WordAt) {
  Load({"alpha beta_2, gamma", "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 x"});
  struct Case {
    rtf::TextPos at;
    rtf::TextPos from, to;
  };
  // A place touches the characters on both sides. At 5 and 12 a word ends, and it wins over the
  // blank or comma that follows; at 13 neither side is a word, so the one character after it is
  // taken. The six Cyrillic letters have two bytes each, hence 0 to 12.
  const std::vector<Case> cases = {
      {{0, 8}, {0, 6}, {0, 12}},    // inside a word with a digit and '_'
      {{0, 6}, {0, 6}, {0, 12}},    // at its start
      {{0, 5}, {0, 0}, {0, 5}},     // just after a word
      {{0, 12}, {0, 6}, {0, 12}},   // the comma after it: still the word before
      {{0, 13}, {0, 13}, {0, 14}},  // a blank after punctuation: only itself
      {{0, 19}, {0, 14}, {0, 19}},  // the end of the paragraph
      {{1, 4}, {1, 0}, {1, 12}},    // Cyrillic letters, in bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WordAt(cache, c.at), std::make_pair(c.from, c.to))
        << "at {" << c.at.paragraph << ", " << c.at.offset << "}";
  }
}

TEST_F(LayoutCacheTest, CaretOnAnEmptyDocument) {
  Load({});
  // Without a segment there is no line to measure: places and moves fall back to the zero
  // position, while a caret point and a new top are absent.
  const TextWindow window{{0, 0}, 300, 4};
  std::optional<qreal> goal;
  EXPECT_EQ(PosAt(cache, window, {10, 10}), rtf::TextPos{});
  EXPECT_EQ(CaretPoint(cache, window, {}), std::nullopt);
  EXPECT_EQ(TopShowing(cache, window, {}), std::nullopt);
  EXPECT_EQ(LineMove(cache, {}, 1, goal), rtf::TextPos{});
  EXPECT_EQ(LineEdge(cache, {}, true), rtf::TextPos{});
  EXPECT_EQ(CharMove(cache, {}, 1, false), rtf::TextPos{});
  EXPECT_EQ(WordAt(cache, {}), std::make_pair(rtf::TextPos{}, rtf::TextPos{}));
}

// After paragraphs are replaced, the cache cuts and lays out anew only what changed, and gives
// what a cache made afresh for the new document gives.
TEST_F(LayoutCacheTest, ReplacedParagraphsGiveWhatAFreshCacheGives) {
  const std::string huge = Words(3000);  // two segments
  // The paragraphs from `from` up to but not including `to` give way to `with`. Equal bounds only
  // insert, and an empty `with` only removes.
  struct Case {
    const char* name;
    std::size_t from, to;
    std::vector<std::string> with;
  };
  const Case cases[] = {
      {"appended", 4, 4, {"new", huge, "last"}},
      {"the first replaced, one for one", 0, 1, {"Строк: 1000"}},
      {"a long one replaced by a short one", 2, 3, {"short"}},
      {"a short one replaced by a long one", 1, 2, {huge}},
      {"the last dropped", 3, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load({"info", "", huge, Words(200)});
    for (std::size_t s = 0; s < cache.count(); ++s) cache.layoutOf(s);  // every layout held
    const std::size_t held = cache.size();
    // The document changes first and the cache is told afterwards, with the same bounds and the
    // new count, since it cuts the new paragraphs from the document as it then stands.
    rtf::ReplaceParagraphs(document, c.from, c.to, Paragraphs(c.with), 0, c.with.size());
    cache.replaced(c.from, c.to, c.with.size());
    // The layouts before the change stay; at least the changed paragraph's go.
    if (c.from == 4) {
      // Appending after the four paragraphs touches none of the layouts held.
      EXPECT_EQ(cache.size(), held);
    } else {
      EXPECT_LT(cache.size(), held);
    }
    rtf::Document copy = document;
    LayoutCache fresh(copy, styles);
    fresh.setWidth(kWidth);
    // Stops here when the counts differ, as the loop would otherwise ask one cache for segments it
    // does not have.
    ASSERT_EQ(cache.count(), fresh.count());
    for (std::size_t s = 0; s < fresh.count(); ++s) {
      SCOPED_TRACE(s);
      EXPECT_EQ(cache.layoutOf(s).segment.paragraph, fresh.layoutOf(s).segment.paragraph);
      EXPECT_EQ(cache.layoutOf(s).segment.begin, fresh.layoutOf(s).segment.begin);
      EXPECT_EQ(cache.layoutOf(s).segment.end, fresh.layoutOf(s).segment.end);
      EXPECT_EQ(cache.layoutOf(s).decoded.text, fresh.layoutOf(s).decoded.text);
      EXPECT_EQ(cache.heightOf(s), fresh.heightOf(s));
    }
    EXPECT_EQ(cache.maxTop(300), fresh.maxTop(300));
  }
}

}  // namespace
}  // namespace ravenlog::view
