/*
 * Draws a list with one row for each entry of a set of found matches: the paragraph's number, then
 * a one-line excerpt with the matches highlighted. setContent() hands over the document and the
 * matches, and rebuild() derives the styles, row height, number column and scroll bar from them.
 * Painting lays rows out on demand through layoutOf() and keeps them in a cache keyed by row,
 * which rebuild() must empty when content, font or palette change. Keys and mouse go through
 * moveCurrent(), which updates the selection and scrolls; Enter and a click also emit
 * paragraphActivated().
 */
#include "ui/view/match_list_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/utf8.h"
#include "ui/view/found_text.h"
#include "ui/view/style_formats.h"
#include "ui/view/view_text.h"

namespace ravenlog {
namespace {

constexpr int kMargin = 4;
// A row shows this much of its paragraph at most, from a little before its first match: the
// pane is no wider than a screen, and a paragraph can be megabytes.
constexpr std::size_t kShownBytes = 1024;
// The excerpt is cut only when the first match starts beyond twice this: a match at byte 96 is
// shown from the paragraph's start, one at byte 200 from about byte 152.
constexpr std::size_t kLeadBytes = 48;
// Rows laid out besides the visible ones before the cache is emptied.
constexpr std::size_t kSpareRows = 256;

struct RowLayout {
  std::size_t base = 0;  // the first shown byte of the paragraph
  bool cut = false;      // text before it is left out
  view::DecodedText decoded;
  QTextLayout layout;
  // Offsets count from the paragraph's start, not from `base`; the found_text functions get `base`
  // beside them.
  std::vector<view::FoundSpan> spans;  // the matches in the shown text
};

}  // namespace

class MatchListView::Private {
 public:
  explicit Private(MatchListView* view) : q(view) {}

  MatchListView* q;
  const rtf::Document* document = nullptr;
  std::shared_ptr<const view::FoundMatches> matches;
  view::StyleTable styles;
  std::unordered_map<std::size_t, std::unique_ptr<RowLayout>> rows;
  std::size_t top = 0;
  // The selection is every row between anchor and current, both included, in either order. The two
  // are equal when a single row is selected.
  std::size_t anchor = 0;
  std::size_t current = 0;
  int rowHeight = 16;
  int numberWidth = 0;
  // Set while updateScrollBar() changes the bar. Its range and value changes call
  // scrollContentsBy() at once, which would otherwise take them for the user's scrolling,
  // overwrite `top` and cancel a pending reveal.
  bool settingBar = false;
  // The current row was asked to show before the pane had its height: shown once it has.
  bool revealPending = false;
  QAction* copyAction = nullptr;

  std::size_t count() const { return matches ? matches->lineCount() : 0; }
  // Counts whole rows only, and at least one: a viewport 100 pixels high with rows of 18 gives 5.
  // Leaving the partial sixth out lets maxTop() bring the last row fully into view.
  std::size_t visibleRows() const {
    return static_cast<std::size_t>(std::max(1, q->viewport()->height() / std::max(1, rowHeight)));
  }
  // The comparison comes first because the unsigned difference would wrap when all rows fit.
  std::size_t maxTop() const { return count() > visibleRows() ? count() - visibleRows() : 0; }

  // The order matters: the row height comes from the rebuilt styles, and updateScrollBar() needs
  // that height to tell how many rows fit.
  void rebuild() {
    rows.clear();
    if (document) {
      styles.rebuild(*document, q->font(), q->palette().color(QPalette::Text));
    } else {
      styles.rebuild(rtf::Document(), q->font(), q->palette().color(QPalette::Text));
    }
    rowHeight = styles.lineStep() + 2;
    const QFontMetrics metrics(q->font());
    // The number column is sized for the last row's paragraph, which counts on rows being in
    // paragraph order. Numbers are shown from 1, hence the + 1.
    const std::size_t last = count() > 0 ? matches->paragraphOfLine(count() - 1) + 1 : 1;
    numberWidth = metrics.horizontalAdvance(QString::number(last)) + 3 * kMargin;
    updateScrollBar();
    q->viewport()->update();
  }

  // The bar counts rows, not pixels. `top` is clamped before it becomes the bar's value, so a
  // shorter list or a taller viewport pulls the view back up.
  void updateScrollBar() {
    settingBar = true;
    QScrollBar* bar = q->verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::min<std::size_t>(maxTop(), INT_MAX)));
    bar->setPageStep(static_cast<int>(std::min<std::size_t>(visibleRows(), INT_MAX)));
    bar->setSingleStep(1);
    top = std::min(top, maxTop());
    bar->setValue(static_cast<int>(std::min<std::size_t>(top, INT_MAX)));
    settingBar = false;
  }

  void setTop(std::size_t row) {
    row = std::min(row, maxTop());
    if (row == top) return;
    top = row;
    updateScrollBar();
    q->viewport()->update();
  }

  // Scrolls by as little as possible. With 5 visible rows and top 0, asking for row 7 sets top to
  // 3, so that rows 3 to 7 show; a row already in view moves nothing.
  void showRow(std::size_t row) {
    revealPending = !q->isVisible() || q->viewport()->height() < rowHeight;
    if (revealPending) return;
    if (row < top) {
      setTop(row);
    } else if (row >= top + visibleRows()) {
      setTop(row + 1 - visibleRows());
    }
  }

  // Clamps the row, so callers may pass one past the end. With `extend` the anchor stays and the
  // selection grows or shrinks towards the new row.
  void moveCurrent(std::size_t row, bool extend) {
    if (count() == 0) return;
    current = std::min(row, count() - 1);
    if (!extend) anchor = current;
    showRow(current);
    q->viewport()->update();
  }

  // A point above the viewport gives the top row. One below it gives a row past the visible ones,
  // up to the last, so dragging down scrolls through showRow().
  std::size_t rowAt(QPoint point) const {
    const std::size_t row = top + static_cast<std::size_t>(std::max(0, point.y()) / std::max(1, rowHeight));
    return std::min(row, count() > 0 ? count() - 1 : 0);
  }

  // Needs a document and a row below count(). The reference holds until `rows` is cleared.
  RowLayout& layoutOf(std::size_t row) {
    auto& slot = rows[row];
    if (slot) return *slot;
    slot = std::make_unique<RowLayout>();
    RowLayout& r = *slot;
    const std::size_t first = matches->firstMatchOfLine(row);
    const std::size_t paragraph = (*matches)[first].paragraph;
    const std::size_t size = document->paragraphSize(paragraph);
    const std::size_t firstBegin = (*matches)[first].begin;
    if (firstBegin > kLeadBytes * 2) {
      r.base = rtf::CharStart(*document, paragraph, firstBegin - kLeadBytes);
      r.cut = r.base > 0;
    }
    const std::size_t end =
        r.base + kShownBytes >= size ? size : rtf::CharStart(*document, paragraph, r.base + kShownBytes);
    r.decoded = view::DecodeParagraph(*document, paragraph, r.base, end);

    QList<QTextLayout::FormatRange> formats;
    QFont font = styles.baseFont();
    for (const rtf::RunExtent run : document->runExtents(paragraph, r.base, end)) {
      // Run extents are offsets in the paragraph, while `decoded` starts at `base`.
      const qsizetype from = r.decoded.unitOf(run.begin - r.base), to = r.decoded.unitOf(run.end - r.base);
      if (from >= to) continue;
      if (formats.isEmpty()) font = styles.format(run.style).font();
      formats.append({static_cast<int>(from), static_cast<int>(to - from), styles.format(run.style)});
    }
    for (const search::Match& m : matches->inParagraph(paragraph, r.base, end))
      r.spans.push_back({m.begin, m.end});
    view::AppendFoundForegrounds(*document, styles, paragraph, r.base, r.decoded, r.spans, formats);
    // One line, however long: the row clips it.
    QString shown = r.decoded.text;
    // A line separator would end the layout's line early. One unit replaces one unit, so the
    // format ranges and the offsets in `decoded` still fit the text.
    shown.replace(QChar(0x2028), QChar(u' '));
    r.layout.setText(shown);
    r.layout.setFont(font);
    r.layout.setFormats(formats);
    r.layout.setCacheEnabled(true);
    r.layout.beginLayout();
    // No line width is set, so this single line takes the whole text instead of wrapping.
    QTextLine line = r.layout.createLine();
    if (line.isValid()) line.setPosition(QPointF(0, 0));
    r.layout.endLayout();
    return r;
  }

  void paint(QPainter& painter, const QRect& area) {
    const QPalette& palette = q->palette();
    painter.fillRect(area, palette.brush(QPalette::Base));
    if (count() == 0) return;
    // Done before the loop, so that no layout is dropped while it is being drawn; the visible rows
    // are simply laid out again.
    if (rows.size() > visibleRows() + kSpareRows) rows.clear();
    const QPalette::ColorGroup group = q->hasFocus() ? QPalette::Active : QPalette::Inactive;
    const std::size_t from = std::min(anchor, current), to = std::max(anchor, current);
    const int width = q->viewport()->width();
    const QColor numberColour = palette.color(QPalette::Disabled, QPalette::Text);
    painter.setFont(q->font());
    for (std::size_t row = top; row < count(); ++row) {
      const int y = static_cast<int>(row - top) * rowHeight;
      if (y > area.bottom()) break;
      // Rows above the repainted area are skipped before layoutOf(), so they cost no layout.
      if (y + rowHeight <= area.top()) continue;
      const QRect rect(0, y, width, rowHeight);
      const bool selected = row >= from && row <= to;
      if (selected) painter.fillRect(rect, palette.brush(group, QPalette::Highlight));
      painter.setPen(selected ? palette.color(group, QPalette::HighlightedText) : numberColour);
      const std::size_t paragraph = matches->paragraphOfLine(row);
      painter.drawText(QRect(kMargin, y, numberWidth - 2 * kMargin, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(paragraph + 1));
      RowLayout& r = layoutOf(row);
      qreal x = numberWidth;
      if (r.cut) {
        painter.setPen(numberColour);
        const QString ellipsis(QChar(0x2026));
        painter.drawText(QRect(numberWidth, y, rowHeight, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, ellipsis);
        x += QFontMetrics(q->font()).horizontalAdvance(ellipsis);
      }
      if (r.layout.lineCount() > 0) {
        const qreal lineHeight = r.layout.lineAt(0).height();
        painter.save();
        // Long text is clipped at the row's edges. The restore() below lifts the clip again, or
        // the next row's number could not be drawn.
        painter.setClipRect(QRect(numberWidth, y, width - numberWidth, rowHeight));
        // Centres the line in its row: a row of 20 pixels and a line of 17 start the text 1.5
        // pixels down.
        const QPointF origin(x, y + (rowHeight - lineHeight) / 2);
        view::PaintFoundBackgrounds(painter, r.layout, origin, r.base, r.decoded, r.spans, QRectF(rect));
        r.layout.draw(&painter, origin);
        painter.restore();
      }
      if (row == current && q->hasFocus()) {
        painter.setPen(QPen(palette.color(group, QPalette::Text), 1, Qt::DotLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
      }
    }
  }
};

MatchListView::MatchListView(QWidget* parent) : QAbstractScrollArea(parent), d_(std::make_unique<Private>(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setBackgroundRole(QPalette::Base);
  // paint() fills the exposed area itself, so Qt need not do it first.
  viewport()->setAutoFillBackground(false);
  d_->copyAction = new QAction(QStringLiteral("Копировать"), this);
  d_->copyAction->setShortcut(QKeySequence::Copy);
  // The shortcut works only while this widget has the focus, so other views can have their own
  // Copy.
  d_->copyAction->setShortcutContext(Qt::WidgetShortcut);
  connect(d_->copyAction, &QAction::triggered, this, &MatchListView::copy);
  addAction(d_->copyAction);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  d_->rebuild();
}

MatchListView::~MatchListView() = default;

// The document is kept by pointer and must outlive its use here, until clear() or the next
// setContent(); the matches are shared.
void MatchListView::setContent(const rtf::Document& document, std::shared_ptr<const view::FoundMatches> matches) {
  d_->document = &document;
  d_->matches = std::move(matches);
  d_->top = d_->anchor = d_->current = 0;
  d_->rebuild();
}

void MatchListView::clear() {
  d_->document = nullptr;
  d_->matches.reset();
  d_->top = d_->anchor = d_->current = 0;
  d_->rebuild();
}

std::size_t MatchListView::rowCount() const { return d_->count(); }

// Needs content to be set and a row below rowCount(); neither is checked.
std::size_t MatchListView::paragraphOfRow(std::size_t row) const { return d_->matches->paragraphOfLine(row); }

std::size_t MatchListView::currentRow() const { return d_->current; }

void MatchListView::setCurrentRow(std::size_t row) { d_->moveCurrent(row, false); }

std::size_t MatchListView::firstVisibleRow() const { return d_->top; }

int MatchListView::rowHeight() const { return d_->rowHeight; }

// Joins the full paragraphs, not the excerpts shown, with a newline between them and none after
// the last.
QString MatchListView::selectedText() const {
  if (d_->count() == 0) return {};
  const std::size_t from = std::min(d_->anchor, d_->current), to = std::max(d_->anchor, d_->current);
  std::string utf8;
  for (std::size_t row = from; row <= to; ++row) {
    if (row > from) utf8 += '\n';
    rtf::AppendParagraphUtf8(*d_->document, d_->matches->paragraphOfLine(row), 0, SIZE_MAX, utf8);
  }
  return QString::fromStdString(utf8);
}

void MatchListView::copy() const {
  // With no rows, the clipboard keeps what it holds.
  if (d_->count() == 0) return;
  QGuiApplication::clipboard()->setText(selectedText());
}

QAction* MatchListView::copyAction() const { return d_->copyAction; }

void MatchListView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  d_->paint(painter, event->rect());
}

void MatchListView::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  if (d_->revealPending) d_->showRow(d_->current);
}

void MatchListView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The range comes first: showRow() may scroll, and setTop() clamps to what the new height
  // allows.
  d_->updateScrollBar();
  if (d_->revealPending) d_->showRow(d_->current);
}

void MatchListView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) d_->rebuild();
}

void MatchListView::keyPressEvent(QKeyEvent* event) {
  Private& d = *d_;
  if (event == QKeySequence::Copy) {
    copy();
    return;
  }
  if (event == QKeySequence::SelectAll && d.count() > 0) {
    // Set directly rather than through moveCurrent(), so that selecting everything does not scroll
    // to the end.
    d.anchor = 0;
    d.current = d.count() - 1;
    viewport()->update();
    return;
  }
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // A page is one row less than fits, so one row stays in view as context: 4 rows when 5 are
  // visible.
  const std::size_t page = std::max<std::size_t>(1, d.visibleRows() - 1);
  switch (event->key()) {
    case Qt::Key_Up: d.moveCurrent(d.current > 0 ? d.current - 1 : 0, shift); return;
    case Qt::Key_Down: d.moveCurrent(d.current + 1, shift); return;
    case Qt::Key_PageUp: d.moveCurrent(d.current > page ? d.current - page : 0, shift); return;
    case Qt::Key_PageDown: d.moveCurrent(d.current + page, shift); return;
    case Qt::Key_Home: d.moveCurrent(0, shift); return;
    case Qt::Key_End: d.moveCurrent(d.count(), shift); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (d.count() > 0) emit paragraphActivated(paragraphOfRow(d.current));
      return;
    default: QAbstractScrollArea::keyPressEvent(event);
  }
}

void MatchListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || d_->count() == 0) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  // Below the last row there is nothing to click.
  if (d_->top + static_cast<std::size_t>(point.y() / std::max(1, d_->rowHeight)) >= d_->count()) return;
  const std::size_t row = d_->rowAt(point);
  // The current row is moved before the signal goes out, so a slot that asks for currentRow() gets
  // the clicked one.
  d_->moveCurrent(row, event->modifiers() & Qt::ShiftModifier);
  emit paragraphActivated(paragraphOfRow(row));
}

// Dragging extends the selection from the pressed row, without activating paragraphs on the way.
void MatchListView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || d_->count() == 0) return;
  d_->moveCurrent(d_->rowAt(event->position().toPoint()), true);
}

void MatchListView::scrollContentsBy(int, int) {
  if (d_->settingBar) return;
  // Once the user scrolls, a reveal still waiting must not pull the view back at the next resize.
  d_->revealPending = false;
  d_->top = std::min(static_cast<std::size_t>(verticalScrollBar()->value()), d_->maxTop());
  viewport()->update();
}

}  // namespace ravenlog
