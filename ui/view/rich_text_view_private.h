#pragma once

// The view's state and what works on it, shared by rich_text_view.cpp (what the view offers its
// users) and rich_text_view_events.cpp (painting, the keyboard, the mouse and the timers).

#include <QAction>
#include <QApplication>
#include <QBasicTimer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

#include "rtf/reader.h"
#include "rtf/writer.h"
#include "ui/view/caret.h"
#include "ui/view/clipboard_export.h"
#include "ui/view/layout_cache.h"
#include "ui/view/memory_release.h"
#include "ui/view/rich_text_view.h"
#include "ui/view/style_formats.h"
#include "ui/view/view_text.h"
#include "ui/widgets/fonts.h"

namespace ravenlog {
namespace view_detail {

constexpr int kMargin = RichTextView::kTextMargin;
constexpr int kAutoScrollMs = 40;
// The longest the search for long paragraphs' pieces holds up the event loop at a time.
constexpr int kFindStartsMs = 8;

}  // namespace view_detail

using view_detail::kAutoScrollMs;
using view_detail::kFindStartsMs;
using view_detail::kMargin;

class RichTextView::Private {
 public:
  explicit Private(RichTextView* view) : q(view), layoutCache(*document, styles) {}

  // What a drag extends the selection by: characters, or after a double or triple click the
  // words or paragraphs it started with.
  enum class Unit { Character, Word, Paragraph };
  struct Click {
    QPoint point;
    quint64 time = 0;
  };

  RichTextView* q;
  // Shared with what the clipboard and the primary selection hold, which may outlive it.
  std::shared_ptr<rtf::Document> document = std::make_shared<rtf::Document>();
  view::StyleTable styles;
  view::LayoutCache layoutCache;  // through layouts()
  view::ScrollPos top;
  std::size_t visibleSegments = 1;

  rtf::TextPos anchor;
  rtf::TextPos cursor;
  std::optional<qreal> goalX;  // kept while the caret moves up and down
  bool dragging = false;
  Unit unit = Unit::Character;
  rtf::TextPos unitFrom, unitTo;     // the word or paragraph a drag by units started from
  std::optional<Click> doubleClick;  // the last double click, to tell a triple one
  QPoint lastMouse;
  // The user is making a selection; it is offered to the sink when finished.
  bool selectionPending = false;
  SelectionSink sink;
  QBasicTimer autoScroll;
  QBasicTimer findingStarts;  // while the event loop is idle and long paragraphs have pieces not reached
  bool settingBar = false;
  // The text at the top edge as last painted: the line's start and how far into it the edge is,
  // for when the layouts it was painted with are replaced.
  struct TopText {
    view::ScrollPos top;
    rtf::TextPos line;
    int into = 0;
    std::uint64_t guesses = 0;
  };
  std::optional<TopText> topText;

  QAction* copyAction = nullptr;
  QAction* selectAllAction = nullptr;
  std::vector<QPointer<QAction>> menuActions;  // added by the owner

  HighlightSource highlights;
  std::vector<view::FoundSpan> spans;  // of the segment being painted

  QWidget* viewport() const { return q->viewport(); }
  std::size_t count() const { return layoutCache.count(); }

  // The layouts for the viewport's current width: taken at every use, so that a resize drops
  // the old width's layouts before anything reads them, also ahead of its resize event.
  view::LayoutCache& layouts() {
    layoutCache.setWidth(viewport()->width() - 2 * kMargin);
    return layoutCache;
  }
  view::TextWindow window() const { return {top, viewport()->height(), kMargin}; }

  void setDocument(rtf::Document doc) {
    const bool lastOwner = document.use_count() == 1;
    document = std::make_shared<rtf::Document>(std::move(doc));
    layoutCache.reset(*document);
    // A large document gone leaves its pages with the allocator otherwise.
    if (lastOwner) view::ReturnFreedMemory();
    anchor = cursor = {};
    goalX.reset();
    top = {};
    topText.reset();
    highlights = nullptr;
    rebuildFormats();
  }

  void rebuildFormats() {
    styles.rebuild(*document, q->font(), q->palette().color(QPalette::Text));
    layoutCache.clear();
    topText.reset();
  }

  view::ScrollPos maxTop() { return layouts().maxTop(viewport()->height()); }

  int barMaximum() {
    const view::ScrollPos last = maxTop();
    return static_cast<int>(std::min<std::size_t>(last.segment + (last.offset > 0 ? 1 : 0), INT_MAX));
  }

  void updateScrollBar() {
    QScrollBar* bar = q->verticalScrollBar();
    settingBar = true;
    const int maximum = barMaximum();
    bar->setRange(0, maximum);
    bar->setSingleStep(1);
    bar->setPageStep(static_cast<int>(std::clamp<std::size_t>(visibleSegments, 1, INT_MAX)));
    bar->setValue(top >= maxTop() ? maximum : static_cast<int>(std::min<std::size_t>(top.segment, INT_MAX)));
    settingBar = false;
  }

  void setTop(view::ScrollPos pos) {
    pos = std::min(pos, maxTop());
    if (pos == top) return;
    top = pos;
    updateScrollBar();
    viewport()->update();
  }

  void scrollBy(long long dy) { setTop(layouts().moveBy(top, dy)); }

  rtf::TextPos posAt(QPoint point) { return view::PosAt(layouts(), window(), point); }

  void moveCursor(rtf::TextPos pos, bool keepGoal = false) {
    cursor = view::ClampPos(*document, pos);
    selectionPending = true;
    if (!keepGoal) goalX.reset();
    if (const auto showing = view::TopShowing(layouts(), window(), cursor)) setTop(*showing);
    selectionChanged();
  }

  std::pair<rtf::TextPos, rtf::TextPos> unitAt(rtf::TextPos pos) {
    switch (unit) {
      case Unit::Word: return view::WordAt(layouts(), pos);
      case Unit::Paragraph: return {{pos.paragraph, 0}, {pos.paragraph, document->paragraphSize(pos.paragraph)}};
      default: return {pos, pos};
    }
  }

  // Selects the word or paragraph at pos, as the start of a drag by that unit.
  void selectUnitAt(rtf::TextPos pos, Unit by) {
    if (count() == 0) return;
    unit = by;
    std::tie(unitFrom, unitTo) = unitAt(pos);
    anchor = unitFrom;
    cursor = unitTo;
    goalX.reset();
    dragging = true;
    selectionPending = true;
    selectionChanged();
  }

  // The free end of a drag at a viewport point; by units, the first word or paragraph stays
  // selected whichever way the drag goes.
  void dragTo(QPoint point) {
    const rtf::TextPos pos = posAt(point);
    if (unit == Unit::Character || count() == 0) {
      cursor = pos;
    } else {
      const auto [from, to] = unitAt(pos);
      anchor = from < unitFrom ? unitTo : unitFrom;
      cursor = from < unitFrom ? from : std::max(to, unitTo);
    }
    selectionChanged();
  }

  // Hands a finished selection to the sink; an empty one leaves the last offer where it is, as
  // the primary selection stays until something else is selected.
  void finishSelection() {
    if (!selectionPending) return;
    selectionPending = false;
    if (anchor == cursor) return;
    auto mime = std::make_unique<view::SelectionMimeData>(
        document, std::min(anchor, cursor), std::max(anchor, cursor), view::SelectionMimeData::PlainText);
    if (sink) {
      sink(std::move(mime));
    } else if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard->supportsSelection()) {
      clipboard->setMimeData(mime.release(), QClipboard::Selection);
    }
  }

  void selectionChanged() {
    copyAction->setEnabled(anchor != cursor);
    viewport()->update();
  }

  // The top may have been placed by estimated heights of long paragraphs' pieces, and the end
  // may come into view higher than estimated: lays out what shows and moves the top to suit.
  void settleTop(view::LayoutCache& cache, int bottom) {
    if (top.segment < count()) cache.layoutOf(top.segment);
    const view::ScrollPos settled = std::min(cache.moveBy(top, 0), maxTop());
    long long y = -settled.offset;
    std::size_t s = settled.segment;
    for (; s < count() && y < bottom; ++s) y += cache.layoutOf(s).height;
    const view::ScrollPos last = maxTop();
    top = s >= count() && y < bottom ? std::min(settled, last) : settled;
  }

  // Found starts replaced the layouts the top was painted with: the same text goes back to the
  // top, unless the top was moved since.
  void keepPlace(view::LayoutCache& cache) {
    if (!topText || topText->guesses == cache.guessesReplaced() || top != topText->top || count() == 0) return;
    const std::size_t s = cache.segmentOf(topText->line);
    const view::SegmentLayout& l = cache.layoutOf(s);
    const int y = static_cast<int>(l.layout.lineAt(l.lineOf(l.unitOf(topText->line.offset))).y());
    top = std::min(cache.moveBy({s, 0}, static_cast<long long>(y) + topText->into), maxTop());
    // The text kept is the one first shown, not the start of the line that holds it now: a
    // later replacement could otherwise move it back a line each time.
    topText->top = top;
    topText->guesses = cache.guessesReplaced();
  }

  // The text at the top, once the top was placed: kept while the top stays there.
  void recordTopText(view::LayoutCache& cache) {
    if (top.segment >= count()) {
      topText.reset();
      return;
    }
    if (topText && topText->top == top) return;
    const view::SegmentLayout& l = cache.layoutOf(top.segment);
    int i = 0;
    while (i + 1 < l.lines && l.lineAt(i + 1).y() <= top.offset) ++i;
    const int y = l.lines > 0 ? static_cast<int>(l.lineAt(i).y()) : 0;
    topText =
        TopText{top, l.posOf(l.lines > 0 ? l.lineAt(i).textStart() : 0), top.offset - y, cache.guessesReplaced()};
  }

  void paint(QPainter& painter, const QRect& area) {
    const QPalette& palette = q->palette();
    painter.fillRect(area, palette.brush(QPalette::Base));
    if (count() == 0) return;
    if (top > maxTop()) top = maxTop();
    const QPalette::ColorGroup group = q->hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selected;
    selected.setBackground(palette.brush(group, QPalette::Highlight));
    selected.setForeground(palette.brush(group, QPalette::HighlightedText));
    const rtf::TextPos from = std::min(anchor, cursor), to = std::max(anchor, cursor);

    view::LayoutCache& cache = layouts();
    const int bottom = viewport()->height();
    keepPlace(cache);
    settleTop(cache, bottom);
    recordTopText(cache);
    long long y = -top.offset;
    std::size_t s = top.segment;
    for (; s < count() && y < bottom; ++s) {
      view::SegmentLayout& l = cache.layoutOf(s);
      if (y + l.height > area.top() && y < area.bottom() + 1) {
        QList<QTextLayout::FormatRange> selections;
        // Found text first: the selection, drawn after it, stays on top.
        spans.clear();
        if (highlights) highlights(l.segment.paragraph, l.segment.begin, l.segment.end, spans);
        const QPointF origin(kMargin, static_cast<qreal>(y));
        if (!spans.empty()) {
          view::PaintFoundBackgrounds(painter, l.layout, origin, l.segment.begin, l.decoded, spans, area);
          view::AppendFoundForegrounds(*document, styles, l.segment.paragraph, l.segment.begin, l.decoded, spans,
                                       selections);
        }
        const rtf::TextPos segFrom{l.segment.paragraph, l.segment.begin};
        const rtf::TextPos segTo{l.segment.paragraph, l.segment.end};
        if (from < to && from <= segTo && to >= segFrom) {
          const qsizetype a = from <= segFrom ? 0 : l.unitOf(from.offset);
          const qsizetype b = to >= segTo ? l.endUnit : l.unitOf(to.offset);
          if (b > a) selections.append({static_cast<int>(a), static_cast<int>(b - a), selected});
        }
        l.draw(&painter, origin, selections, QRectF(area));
        // A selected paragraph break shows as a blank's width after the text, so that selected
        // empty lines can be seen.
        const bool paragraphEnd = l.segment.end == document->paragraphSize(l.segment.paragraph);
        if (paragraphEnd && from <= segTo && to > segTo && l.lines > 0) {
          const QTextLine last = l.layout.lineAt(l.lines - 1);
          painter.fillRect(QRectF(kMargin + last.naturalTextWidth(), static_cast<qreal>(y) + last.y(),
                                  styles.breakWidth(), last.height()),
                           selected.background());
        }
      }
      y += l.height;
    }
    const std::size_t shown = std::max<std::size_t>(1, s - top.segment);
    if (shown != visibleSegments) {
      visibleSegments = shown;
      updateScrollBar();
    }
    layoutCache.prune(top.segment, visibleSegments);
    if (!cache.allStartsKnown() && !findingStarts.isActive()) findingStarts.start(0, q);
  }
};

}  // namespace ravenlog
