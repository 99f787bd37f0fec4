#include "ui/view/rich_text_view.h"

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
#include "ui/view/style_formats.h"
#include "ui/view/view_text.h"
#include "ui/widgets/fonts.h"

namespace ravenlog {

namespace {

constexpr int kMargin = RichTextView::kTextMargin;
constexpr int kAutoScrollMs = 40;
// The longest the search for long paragraphs' pieces holds up the event loop at a time.
constexpr int kFindStartsMs = 8;

}  // namespace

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

RichTextView::RichTextView(QWidget* parent) : QAbstractScrollArea(parent), d_(std::make_unique<Private>(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(false);
  viewport()->setCursor(Qt::IBeamCursor);

  d_->copyAction = new QAction(QStringLiteral("Копировать"), this);
  d_->copyAction->setShortcut(QKeySequence::Copy);
  d_->copyAction->setShortcutContext(Qt::WidgetShortcut);
  d_->copyAction->setEnabled(false);
  connect(d_->copyAction, &QAction::triggered, this, &RichTextView::copy);
  d_->selectAllAction = new QAction(QStringLiteral("Выделить всё"), this);
  d_->selectAllAction->setShortcut(QKeySequence::SelectAll);
  d_->selectAllAction->setShortcutContext(Qt::WidgetShortcut);
  connect(d_->selectAllAction, &QAction::triggered, this, [this] {
    selectAll();
    d_->selectionPending = true;
    d_->finishSelection();
  });
  addAction(d_->copyAction);
  addAction(d_->selectAllAction);

  d_->rebuildFormats();
  d_->updateScrollBar();
}

RichTextView::~RichTextView() { emit contentAboutToChange(); }

void RichTextView::setText(const QString& plain) {
  rtf::DocumentBuilder builder;
  const QByteArray utf8 = plain.toUtf8();
  const QFont base = font();
  builder.addFont(rtf::Font{base.family().toStdString(), 0});
  rtf::CharStyle style;
  if (base.pointSizeF() > 0) style.sizeHalfPoints = static_cast<std::uint16_t>(std::lround(base.pointSizeF() * 2));
  const rtf::StyleId id = builder.intern(style);
  builder.reserveText(static_cast<std::size_t>(utf8.size()));
  std::string_view rest(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    builder.append(line, id);
    if (newline == std::string_view::npos) break;
    builder.endParagraph();
    rest.remove_prefix(newline + 1);
  }
  setDocument(builder.finish());
}

void RichTextView::setRtf(std::string_view rtf) { setDocument(rtf::ReadRtf(rtf)); }

void RichTextView::setDocument(rtf::Document document) {
  emit contentAboutToChange();
  d_->setDocument(std::move(document));
  d_->updateScrollBar();
  viewport()->update();
  emit contentChanged();
}

rtf::Document RichTextView::exchangeDocument(rtf::Document document) {
  emit contentAboutToChange();
  // Moved out when the view alone holds it; a clipboard that holds it too keeps its own.
  rtf::Document shown = d_->document.use_count() == 1 ? std::move(*d_->document) : rtf::Document(*d_->document);
  d_->setDocument(std::move(document));
  d_->updateScrollBar();
  viewport()->update();
  emit contentChanged();
  return shown;
}

void RichTextView::replaceParagraphs(std::size_t from, std::size_t to, const rtf::Document& source,
                                     std::size_t sourceFrom, std::size_t sourceTo) {
  Private& d = *d_;
  const bool wasAtEnd = atEnd();
  emit contentAboutToChange();
  if (d.document.use_count() > 1) {
    // A clipboard still offers the text as it was: it keeps that, the view goes on with a copy.
    d.document = std::make_shared<rtf::Document>(*d.document);
    d.layoutCache.reset(*d.document);
  }
  rtf::Document& doc = *d.document;
  const std::size_t styles = doc.styles().size(), fonts = doc.fonts().size();
  to = std::min(to, doc.paragraphCount());
  from = std::min(from, to);
  sourceTo = std::min(sourceTo, source.paragraphCount());
  sourceFrom = std::min(sourceFrom, sourceTo);
  rtf::ReplaceParagraphs(doc, from, to, source, sourceFrom, sourceTo);
  if (doc.styles().size() != styles || doc.fonts().size() != fonts) {
    d.layoutCache.reset();
    d.rebuildFormats();
  } else {
    // Following a log changes its end and its info line: only those are cut and laid out anew.
    d.layoutCache.replaced(from, to, sourceTo - sourceFrom);
  }
  d.anchor = view::ClampPos(doc, d.anchor);
  d.cursor = view::ClampPos(doc, d.cursor);
  d.top = wasAtEnd ? d.maxTop() : std::min(d.top, d.maxTop());
  d.topText.reset();
  d.updateScrollBar();
  viewport()->update();
  emit contentChanged();
}

bool RichTextView::atEnd() const { return d_->top >= d_->maxTop(); }

std::string RichTextView::toRtf() const { return rtf::WriteRtf(*d_->document).take(); }

const rtf::Document& RichTextView::document() const { return *d_->document; }

QString RichTextView::selectedText() const {
  if (!hasSelection()) return {};
  return QString::fromUtf8(view::PlainTextUtf8(*d_->document, selectionStart(), selectionEnd()));
}

void RichTextView::selectAll() {
  d_->anchor = {};
  d_->cursor = view::DocumentEnd(*d_->document);
  d_->goalX.reset();
  d_->selectionChanged();
}

void RichTextView::copy() const {
  if (!hasSelection()) return;
  QGuiApplication::clipboard()->setMimeData(
      view::ExportSelection(d_->document, selectionStart(), selectionEnd()).release());
}

rtf::TextPos RichTextView::selectionStart() const { return std::min(d_->anchor, d_->cursor); }
rtf::TextPos RichTextView::selectionEnd() const { return std::max(d_->anchor, d_->cursor); }
bool RichTextView::hasSelection() const { return d_->anchor != d_->cursor; }

void RichTextView::setSelection(rtf::TextPos from, rtf::TextPos to) {
  d_->anchor = view::ClampPos(*d_->document, from);
  d_->cursor = view::ClampPos(*d_->document, to);
  d_->goalX.reset();
  d_->selectionPending = false;
  d_->selectionChanged();
}

void RichTextView::ensureVisible(rtf::TextPos pos) {
  Private& d = *d_;
  if (d.count() == 0) return;
  pos = view::ClampPos(*d.document, pos);
  view::LayoutCache& layouts = d.layouts();
  const std::optional<view::ScrollPos> showing = view::TopShowing(layouts, d.window(), pos);
  if (!showing) return;
  const std::size_t segment = layouts.segmentOf(pos);
  const int height = viewport()->height();
  view::SegmentLayout& l = layouts.layoutOf(segment);
  const view::ScrollPos line{segment, static_cast<int>(l.layout.lineAt(l.lineOf(l.unitOf(pos.offset))).y())};
  // Within a screen of the viewport the least scroll keeps the reader's place; farther off, a
  // third of the way down leaves context above.
  if (line >= layouts.moveBy(d.top, -height) && line < layouts.moveBy(d.top, 2LL * height)) {
    d.setTop(*showing);
    return;
  }
  d.setTop(layouts.moveBy({segment, 0}, line.offset - height / 3));
}

void RichTextView::setHighlights(HighlightSource source) {
  d_->highlights = std::move(source);
  viewport()->update();
}

std::size_t RichTextView::firstVisibleParagraph() const {
  if (d_->count() == 0) return 0;
  return d_->layoutCache.segments().at(std::min(d_->top.segment, d_->count() - 1)).paragraph;
}

std::size_t RichTextView::lastVisibleParagraph() const {
  if (d_->count() == 0) return 0;
  view::LayoutCache& layouts = d_->layouts();
  long long y = -d_->top.offset;
  std::size_t s = std::min(d_->top.segment, d_->count() - 1);
  for (; s + 1 < d_->count(); ++s) {
    y += layouts.heightOf(s);
    if (y >= viewport()->height()) break;
  }
  return layouts.segments().at(s).paragraph;
}

void RichTextView::scrollToParagraph(std::size_t paragraph) {
  const std::size_t paragraphs = d_->document->paragraphCount();
  if (d_->count() == 0 || paragraphs == 0) return;
  d_->setTop({d_->layoutCache.segments().firstOf(std::min(paragraph, paragraphs - 1)), 0});
}

QFont RichTextView::fontForStyle(rtf::StyleId style) const { return d_->styles.fontOf(style); }

QString RichTextView::displayFamily(const QString& family) { return FamilyOrFallback(family); }

bool RichTextView::piecesSettled() const { return d_->layoutCache.allStartsKnown(); }
bool RichTextView::autoScrolling() const { return d_->autoScroll.isActive(); }

std::size_t RichTextView::memoryBytes() const {
  return d_->document->memoryBytes() + d_->layoutCache.memoryBytes() + d_->styles.memoryBytes();
}

QAction* RichTextView::copyAction() const { return d_->copyAction; }
QAction* RichTextView::selectAllAction() const { return d_->selectAllAction; }

void RichTextView::setSelectionSink(SelectionSink sink) { d_->sink = std::move(sink); }

std::unique_ptr<QMenu> RichTextView::createContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  d_->copyAction->setEnabled(hasSelection());
  menu->addAction(d_->copyAction);
  menu->addAction(d_->selectAllAction);
  bool separated = false;
  for (const QPointer<QAction>& action : d_->menuActions) {
    if (!action) continue;
    if (!std::exchange(separated, true)) menu->addSeparator();
    menu->addAction(action);
  }
  return menu;
}

void RichTextView::addContextMenuAction(QAction* action) { d_->menuActions.emplace_back(action); }

void RichTextView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  d_->paint(painter, event->rect());
}

void RichTextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Rewrapped, the top paragraph may have become shorter than the offset into it.
  d_->top = std::min(d_->layouts().moveBy(d_->top, 0), d_->maxTop());
  d_->updateScrollBar();
}

void RichTextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
    d_->rebuildFormats();
    d_->updateScrollBar();
    viewport()->update();
  }
}

void RichTextView::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) {
    copy();
    return;
  }
  if (event == QKeySequence::SelectAll) {
    selectAll();
    d_->selectionPending = true;
    return;
  }
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  const int lineStep = d_->styles.lineStep();
  const int page = std::max(lineStep, viewport()->height() - lineStep);
  Private& d = *d_;
  // Without Shift the keys only scroll: the log is read, not edited, and the selection stays.
  // With Shift they move the selection's free end from where the last click put it.
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int direction = event->key() == Qt::Key_Up ? -1 : 1;
      if (shift)
        d.moveCursor(view::LineMove(d.layouts(), d.cursor, direction, d.goalX), true);
      else
        d.scrollBy(static_cast<long long>(direction) * lineStep);
      return;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const int direction = event->key() == Qt::Key_PageUp ? -1 : 1;
      if (shift && d.count() > 0) {
        // The caret keeps its place on the screen while the page moves under it.
        const QPoint edge(kMargin, direction < 0 ? 0 : viewport()->height() - 1);
        const QPoint point = view::CaretPoint(d.layouts(), d.window(), d.cursor).value_or(edge);
        d.scrollBy(static_cast<long long>(direction) * page);
        d.moveCursor(d.posAt(point));
      } else {
        d.scrollBy(static_cast<long long>(direction) * page);
      }
      return;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
      const bool end = event->key() == Qt::Key_End;
      if (shift)
        d.moveCursor(control ? (end ? view::DocumentEnd(*d.document) : rtf::TextPos{})
                             : view::LineEdge(d.layouts(), d.cursor, end));
      else
        d.setTop(end ? d.layouts().endTop(viewport()->height()) : view::ScrollPos{});
      return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (shift) {
        const int direction = event->key() == Qt::Key_Left ? -1 : 1;
        d.moveCursor(view::CharMove(d.layouts(), d.cursor, direction, control));
      }
      return;
    default: QAbstractScrollArea::keyPressEvent(event);
  }
}

void RichTextView::keyReleaseEvent(QKeyEvent* event) {
  // Held keys repeat; the selection is finished when the key comes up, and a drag's at its end.
  if (!event->isAutoRepeat() && !d_->dragging) d_->finishSelection();
  QAbstractScrollArea::keyReleaseEvent(event);
}

void RichTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  const rtf::TextPos pos = d_->posAt(point);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // A third press soon after a double click and near it, as Qt's own text widgets tell it.
  const std::optional<Private::Click> doubleClick = std::exchange(d_->doubleClick, std::nullopt);
  d_->lastMouse = point;
  if (!shift && doubleClick &&
      event->timestamp() - doubleClick->time < static_cast<quint64>(QApplication::doubleClickInterval()) &&
      (point - doubleClick->point).manhattanLength() < QApplication::startDragDistance()) {
    d_->selectUnitAt(pos, Private::Unit::Paragraph);
    return;
  }
  if (!shift) d_->anchor = pos;
  d_->cursor = pos;
  d_->goalX.reset();
  d_->unit = Private::Unit::Character;
  d_->dragging = true;
  d_->selectionPending = true;
  d_->selectionChanged();
}

void RichTextView::mouseMoveEvent(QMouseEvent* event) {
  if (!d_->dragging || !(event->buttons() & Qt::LeftButton)) return;
  d_->lastMouse = event->position().toPoint();
  const int y = d_->lastMouse.y();
  if (y < 0 || y >= viewport()->height()) {
    if (!d_->autoScroll.isActive()) d_->autoScroll.start(kAutoScrollMs, this);
  } else {
    d_->autoScroll.stop();
  }
  d_->dragTo(d_->lastMouse);
}

void RichTextView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    d_->dragging = false;
    d_->autoScroll.stop();
    d_->finishSelection();
  }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void RichTextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  d_->lastMouse = event->position().toPoint();
  d_->doubleClick = Private::Click{d_->lastMouse, event->timestamp()};
  d_->selectUnitAt(d_->posAt(d_->lastMouse), Private::Unit::Word);
}

void RichTextView::wheelEvent(QWheelEvent* event) {
  const QPoint pixels = event->pixelDelta();
  long long dy = 0;
  if (!pixels.isNull()) {
    dy = -pixels.y();
  } else {
    dy = -static_cast<long long>(event->angleDelta().y()) * QApplication::wheelScrollLines() *
         d_->styles.lineStep() / 120;
  }
  d_->scrollBy(dy);
  event->accept();
}

void RichTextView::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu = createContextMenu();
  menu->exec(event->globalPos());
}

void RichTextView::timerEvent(QTimerEvent* event) {
  if (event->timerId() == d_->findingStarts.timerId()) {
    view::LayoutCache& cache = d_->layouts();
    const std::uint64_t guesses = cache.guessesReplaced();
    if (!cache.findStarts(kFindStartsMs)) d_->findingStarts.stop();
    if (cache.guessesReplaced() != guesses) {
      d_->keepPlace(cache);
      viewport()->update();
    }
    d_->updateScrollBar();  // estimated heights became known
    return;
  }
  if (event->timerId() != d_->autoScroll.timerId()) {
    QAbstractScrollArea::timerEvent(event);
    return;
  }
  const int y = d_->lastMouse.y();
  const int height = viewport()->height();
  if (y >= 0 && y < height) {
    d_->autoScroll.stop();
    return;
  }
  // The farther past the edge, the faster.
  const int beyond = y < 0 ? y : y - height + 1;
  d_->scrollBy(static_cast<long long>(std::clamp(beyond, -height, height)) +
               (beyond < 0 ? -d_->styles.lineStep() : d_->styles.lineStep()) / 2);
  d_->dragTo(d_->lastMouse);
}

void RichTextView::scrollContentsBy(int, int) {
  if (d_->settingBar) return;
  // The user moved the scroll bar: its value is the top segment, its maximum the end.
  const int value = verticalScrollBar()->value();
  Private& d = *d_;
  d.top = value >= d.barMaximum() ? d.layouts().endTop(viewport()->height())
                                  : std::min(view::ScrollPos{static_cast<std::size_t>(value), 0}, d.maxTop());
  viewport()->update();
}

}  // namespace ravenlog
