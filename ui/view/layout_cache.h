#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QTextLayout>
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "rtf/document.h"
#include "ui/view/segment_map.h"
#include "ui/view/view_text.h"

class QPainter;

namespace ravenlog::view {

class StyleTable;

// The top edge of a viewport: a segment and a pixel offset inside it; {count, 0} is the end of
// the document.
struct ScrollPos {
  std::size_t segment = 0;
  int offset = 0;
  auto operator<=>(const ScrollPos&) const = default;  // NOLINT(modernize-use-nullptr): clang-tidy 14 misreads it
};

// One segment laid out: its text as the layout has it, the layout, and its height in pixels
// (at least 1, also without text; 0 for a piece of a paragraph that one line spans wholly). The
// segment is the stretch it shows, from a wrapped line's start to the next piece's; the layout's
// text goes on past it, so that its last lines break as in the whole paragraph, but only its
// first `lines` lines are the piece's.
struct SegmentLayout {
  Segment segment;
  DecodedText decoded;
  QTextLayout layout;
  int lines = 0;
  qsizetype endUnit = 0;  // the unit of segment.end
  int height = 0;
  qreal bottom = 0;  // where its own lines end, from its top
  // Laid out from a guessed start, or up to one: shown until the real starts are found.
  bool provisional = false;

  qsizetype unitOf(std::size_t paragraphOffset) const {
    return decoded.unitOf(paragraphOffset - std::min(paragraphOffset, segment.begin));
  }
  rtf::TextPos posOf(qsizetype unit) const {
    unit = std::clamp<qsizetype>(unit, 0, decoded.text.size());
    return {segment.paragraph, segment.begin + decoded.byteOf[static_cast<std::size_t>(unit)]};
  }
  QTextLine lineAt(int i) const { return layout.lineAt(i); }
  // The line that shows a unit; the last line for the end of the text.
  int lineOf(qsizetype unit) const;
  // Draws the piece's lines at `at` that fall in `area`.
  void draw(QPainter* painter, QPointF at, const QList<QTextLayout::FormatRange>& selections,
            const QRectF& area) const;
};

// The layouts of a document's segments at one width, made when first asked for and kept while
// they are near the viewport, and the vertical geometry that follows from their heights. Needs a
// QGuiApplication for the fonts, no widget.
//
// A long paragraph's pieces begin where its wrapped lines begin, which only laying it out from
// its start tells: each piece's layout finds the next piece's start, once per width, and a piece
// asked for a few pieces ahead lays out the ones before it first. One asked for farther ahead is
// laid out at once from a guessed start (a blank near its nominal cut), as are those after it
// from there; findStarts() replaces such provisional layouts when it reaches them. Until then
// scrolling counts pieces not laid out at an estimated height.
class LayoutCache {
 public:
  // A narrower width still wraps, just very often.
  static constexpr int kMinWidth = 16;
  // Laid-out segments kept besides the visible ones: a page or two either way makes scrolling
  // back cheap; more would only cost memory.
  static constexpr std::size_t kSpare = 96;
  // Pieces laid out at most to reach a piece's real start when it is asked for (about 3 ms
  // each); farther off, its start is guessed.
  static constexpr std::size_t kPiecesPerJump = 16;

  // Both must outlive the cache. Call reset() after the document changes, clear() after the
  // styles do.
  LayoutCache(const rtf::Document& document, const StyleTable& styles);

  // Cuts the document into segments anew and drops every layout.
  void reset();
  // The same for another document, which must outlive the cache (or the next reset).
  void reset(const rtf::Document& document);
  // After paragraphs [from, to) of the document were replaced by `count` others: only what
  // changed is cut anew and laid out again; the layouts before it stay.
  void replaced(std::size_t from, std::size_t to, std::size_t count);
  // Drops every layout.
  void clear();
  // Layouts of another width are of no use: a new width drops them.
  void setWidth(int width);
  int width() const { return width_; }

  const rtf::Document& document() const { return *document_; }
  const SegmentMap& segments() const { return segments_; }
  std::size_t count() const { return segments_.count(); }
  // The stretch a segment shows at this width.
  Segment segmentAt(std::size_t index);
  // The segment that shows pos; a piece's start belongs to it, a paragraph's end to its last.
  std::size_t segmentOf(rtf::TextPos pos);
  SegmentLayout& layoutOf(std::size_t index);
  // The segment's height; estimated for a piece whose start is not known yet.
  int heightOf(std::size_t index);
  // How many layouts are held.
  std::size_t size() const { return layouts_.size(); }

  // pos moved by dy pixels, held between the document's start and its end ({count, 0}).
  ScrollPos moveBy(ScrollPos pos, long long dy);
  // The lowest top: the one that puts the end of the document at the bottom of a viewport of
  // that height.
  ScrollPos maxTop(int viewportHeight);
  // maxTop() with the last pieces laid out, so that none of its heights is estimated.
  ScrollPos endTop(int viewportHeight);

  // Finds the starts of pieces not reached yet, in order, for about `budgetMs` milliseconds
  // (a piece at least), keeping no layout; true while some are left. Run when the program is
  // idle, it spares the user the wait when a jump goes far into a long paragraph.
  bool findStarts(int budgetMs);
  bool allStartsKnown() const { return firstUnknown_ >= begins_.size(); }
  // Changes whenever findStarts() drops provisional layouts, which the real starts replace: a
  // view keeps its place by text then.
  std::uint64_t guessesReplaced() const { return guessesReplaced_; }
  // How many layouts were made, for all widths.
  std::size_t layoutsMade() const { return layoutsMade_; }

  // Drops the layouts more than kSpare segments away from the shown ones, once there are enough
  // of them; called at every paint, so that each frees a page's worth at most.
  void prune(std::size_t top, std::size_t shown);

  // The segments and the layouts, in bytes.
  std::size_t memoryBytes() const;

 private:
  static constexpr std::uint32_t kUnknown = UINT32_MAX;
  // The start of a segment at this width: laid out from the last known one, when not known yet.
  std::size_t beginOf(std::size_t index, bool keep = true);
  bool beginKnown(std::size_t index) const;
  // How far below its top a segment's first line starts, under a pixel.
  qreal beginFraction(std::size_t index) const;
  std::unique_ptr<SegmentLayout> makeLayout(std::size_t index);
  int estimatedHeight(std::size_t index);
  // Drops the guessed starts from cut number `cut` on in its paragraph and the layouts made
  // with them.
  void dropGuesses(std::size_t cut);

  const rtf::Document* document_;
  const StyleTable& styles_;
  SegmentMap segments_;
  std::vector<std::uint32_t> begins_;                       // per cut of segments_: the piece's start, or kUnknown
  std::vector<std::uint8_t> fractions_;                     // per cut: beginFraction() in 64ths of a pixel
  std::size_t firstUnknown_ = 0;                            // no cut before it has an unknown start
  std::unordered_map<std::size_t, std::uint32_t> guesses_;  // per cut whose start is not known: a guessed one
  std::uint64_t guessesReplaced_ = 0;
  std::size_t layoutsMade_ = 0;
  std::unordered_map<std::size_t, double> pixelsPerByte_;  // per cut paragraph, from its first piece
  int width_ = kMinWidth;
  std::unordered_map<std::size_t, std::unique_ptr<SegmentLayout>> layouts_;
  std::optional<ScrollPos> maxTop_;
  int maxTopHeight_ = 0;  // the viewport height maxTop_ is for
};

}  // namespace ravenlog::view
