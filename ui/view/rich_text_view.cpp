#include "ui/view/rich_text_view.h"

#include <QAction>
#include <QApplication>
#include <QBasicTimer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <future>
#include <optional>
#include <unordered_map>
#include <vector>

#include "rtf/reader.h"
#include "rtf/writer.h"
#include "ui/view/segment_map.h"
#include "ui/view/view_text.h"

namespace ravenlog {

namespace {

constexpr int kMargin = RichTextView::kTextMargin;
constexpr int kMinLayoutWidth = 16;  // a narrower view still wraps, just very often
// Laid-out segments kept besides the visible ones: a page or two either way makes scrolling
// back cheap; more would only cost memory.
constexpr std::size_t kCacheSpare = 96;
constexpr int kAutoScrollMs = 40;

// Families are looked up once: the list does not change while the program runs.
const QSet<QString>& InstalledFamilies() {
  static const QSet<QString> families = [] {
    QSet<QString> set;
    for (const QString& family : QFontDatabase::families()) set.insert(family.toCaseFolded());
    return set;
  }();
  return families;
}

// A sans-serif family with Cyrillic, named explicitly: fontconfig's substitute for an unknown
// family may lack Cyrillic or differ from machine to machine.
const QString& FallbackFamily() {
  static const QString fallback = [] {
    for (const char* name : {"Liberation Sans", "DejaVu Sans", "Noto Sans", "Arial"}) {
      if (InstalledFamilies().contains(QString::fromLatin1(name).toCaseFolded())) {
        return QString::fromLatin1(name);
      }
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  }();
  return fallback;
}

// The top edge of the viewport: a segment and a pixel offset inside it.
struct ScrollPos {
  std::size_t segment = 0;
  int offset = 0;
  auto operator<=>(const ScrollPos&) const = default;
};

struct SegmentLayout {
  view::Segment segment;
  view::DecodedText decoded;
  QTextLayout layout;
  int height = 0;

  qsizetype unitOf(std::size_t paragraphOffset) const {
    return decoded.unitOf(paragraphOffset - std::min(paragraphOffset, segment.begin));
  }
  rtf::TextPos posOf(qsizetype unit) const {
    unit = std::clamp<qsizetype>(unit, 0, decoded.text.size());
    return {segment.paragraph, segment.begin + decoded.byteOf[static_cast<std::size_t>(unit)]};
  }
  // The line that shows a unit; the last line for the end of the text.
  int lineOf(qsizetype unit) const {
    for (int i = 0; i < layout.lineCount(); ++i) {
      const QTextLine line = layout.lineAt(i);
      if (unit < line.textStart() + line.textLength()) return i;
    }
    return std::max(0, layout.lineCount() - 1);
  }
};

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Holds the RTF of a copied selection as the writer made it: copying a whole log's worth of RTF
// into a QByteArray up front costs a third of a second, so it is copied when a paste asks for it.
class SelectionMimeData : public QMimeData {
 public:
  void setRtf(ByteBuffer rtf) { rtf_ = std::move(rtf); }

  QStringList formats() const override {
    QStringList list = QMimeData::formats();
    list << kRtfTypes[0] << kRtfTypes[1];
    return list;
  }
  bool hasFormat(const QString& type) const override {
    return IsRtf(type) || QMimeData::hasFormat(type);
  }

 protected:
  QVariant retrieveData(const QString& type, QMetaType as) const override {
    if (IsRtf(type)) return QByteArray(rtf_.data(), static_cast<qsizetype>(rtf_.size()));
    return QMimeData::retrieveData(type, as);
  }

 private:
  static inline const QString kRtfTypes[2] = {QStringLiteral("text/rtf"),
                                              QStringLiteral("application/rtf")};
  static bool IsRtf(const QString& type) { return type == kRtfTypes[0] || type == kRtfTypes[1]; }
  ByteBuffer rtf_;
};

}  // namespace

class RichTextView::Private {
 public:
  explicit Private(RichTextView* view) : q(view) { segments.reset(document); }

  RichTextView* q;
  rtf::Document document;
  view::SegmentMap segments;
  std::vector<QString> families;         // per font of the table: the family drawn
  std::vector<QTextCharFormat> formats;  // per style
  QFont baseFont;                        // for paragraphs without text
  int lineStep = 16;                     // one line for the arrow keys and the wheel
  qreal breakWidth = 4;                  // a selected paragraph break

  std::unordered_map<std::size_t, std::unique_ptr<SegmentLayout>> cache;
  int cacheWidth = -1;
  std::optional<ScrollPos> maxTopCache;
  ScrollPos top;
  std::size_t visibleSegments = 1;

  rtf::TextPos anchor;
  rtf::TextPos cursor;
  std::optional<qreal> goalX;  // kept while the caret moves up and down
  bool dragging = false;
  QPoint lastMouse;
  QBasicTimer autoScroll;
  bool settingBar = false;

  QAction* copyAction = nullptr;
  QAction* selectAllAction = nullptr;

  QWidget* viewport() const { return q->viewport(); }
  int layoutWidth() const { return std::max(kMinLayoutWidth, viewport()->width() - 2 * kMargin); }
  std::size_t count() const { return segments.count(); }

  void setDocument(rtf::Document doc) {
    document = std::move(doc);
    segments.reset(document);
    anchor = cursor = {};
    goalX.reset();
    top = {};
    rebuildFormats();
  }

  void rebuildFormats() {
    families.clear();
    for (const rtf::Font& font : document.fonts()) {
      families.push_back(displayFamily(
          QString::fromUtf8(font.family.data(), static_cast<qsizetype>(font.family.size()))));
    }
    formats.clear();
    formats.reserve(document.styles().size());
    const QColor text = q->palette().color(QPalette::Text);
    for (const rtf::CharStyle& style : document.styles()) {
      QTextCharFormat format;
      format.setFont(fontFor(style), QTextCharFormat::FontPropertiesAll);
      format.setForeground(style.colour == rtf::kDefaultColour
                               ? text
                               : QColor::fromRgb(style.colour->rgb()));
      formats.push_back(format);
    }
    // Empty paragraphs take the size of the document's first text, so blank lines match it.
    baseFont = fontFor(rtf::CharStyle{});
    for (std::size_t p = 0; p < document.paragraphCount(); ++p) {
      const auto runs = document.paragraphRuns(p);
      if (!runs.empty()) {
        baseFont = fontFor(document.style(runs.front().style));
        break;
      }
    }
    // A line of the base font as the layouts make it, so that arrow keys move by whole lines.
    QTextLayout sample(QStringLiteral("X"), baseFont);
    sample.beginLayout();
    QTextLine line = sample.createLine();
    sample.endLayout();
    lineStep = std::max(1, static_cast<int>(std::ceil(line.height())));
    breakWidth = std::max(2.0, QFontMetricsF(baseFont).horizontalAdvance(u' '));
    invalidateLayout();
  }

  QFont fontFor(const rtf::CharStyle& style) const {
    QFont font = q->font();
    const QString family =
        style.font < families.size() ? families[style.font] : displayFamily(q->font().family());
    font.setFamilies({family, FallbackFamily()});
    const double points =
        style.sizeHalfPoints == 0 ? q->font().pointSizeF() : style.sizeHalfPoints / 2.0;
    font.setPointSizeF(std::clamp(points > 0 ? points : 12.0, 1.0, 400.0));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    return font;
  }

  void invalidateLayout() {
    cache.clear();
    cacheWidth = -1;
    maxTopCache.reset();
  }

  // Layouts of another width are of no use: a resize drops them.
  void checkWidth() {
    const int width = layoutWidth();
    if (width == cacheWidth) return;
    cache.clear();
    maxTopCache.reset();
    cacheWidth = width;
  }

  SegmentLayout& layoutOf(std::size_t index) {
    checkWidth();
    auto& slot = cache[index];
    if (!slot) slot = makeLayout(index, cacheWidth);
    return *slot;
  }

  std::unique_ptr<SegmentLayout> makeLayout(std::size_t index, int width) const {
    auto out = std::make_unique<SegmentLayout>();
    out->segment = segments.at(index);
    const view::Segment& s = out->segment;
    const std::string_view text =
        document.paragraphText(s.paragraph).substr(s.begin, s.end - s.begin);
    out->decoded = view::DecodeUtf8(text);

    QList<QTextLayout::FormatRange> ranges;
    QFont font = baseFont;
    for (const rtf::RunExtent run : document.runExtents(s.paragraph, s.begin, s.end)) {
      const qsizetype from = out->unitOf(run.begin), to = out->unitOf(run.end);
      if (from >= to) continue;
      const QTextCharFormat& format = formats[run.style];
      if (ranges.isEmpty()) font = format.font();
      ranges.append({static_cast<int>(from), static_cast<int>(to - from), format});
    }
    QTextLayout& layout = out->layout;
    layout.setText(out->decoded.text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(ranges);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout.endLayout();
    out->height = std::max(1, static_cast<int>(std::ceil(y)));
    return out;
  }

  int heightOf(std::size_t index) { return layoutOf(index).height; }

  // pos moved by dy pixels, held between the document's start and its end ({count, 0}).
  ScrollPos moveBy(ScrollPos pos, long long dy) {
    if (count() == 0) return {};
    long long offset = pos.offset + dy;
    std::size_t segment = pos.segment;
    while (offset < 0) {
      if (segment == 0) {
        offset = 0;
        break;
      }
      --segment;
      offset += heightOf(segment);
    }
    while (segment < count() && offset >= heightOf(segment)) {
      offset -= heightOf(segment);
      ++segment;
    }
    if (segment >= count()) return {count(), 0};
    return {segment, static_cast<int>(offset)};
  }

  // The lowest top: the one that puts the end of the document at the bottom of the viewport.
  ScrollPos maxTop() {
    checkWidth();
    if (!maxTopCache) maxTopCache = moveBy({count(), 0}, -viewport()->height());
    return *maxTopCache;
  }

  int barMaximum() {
    const ScrollPos last = maxTop();
    return static_cast<int>(
        std::min<std::size_t>(last.segment + (last.offset > 0 ? 1 : 0), INT_MAX));
  }

  void updateScrollBar() {
    QScrollBar* bar = q->verticalScrollBar();
    settingBar = true;
    const int maximum = barMaximum();
    bar->setRange(0, maximum);
    bar->setSingleStep(1);
    bar->setPageStep(static_cast<int>(std::clamp<std::size_t>(visibleSegments, 1, INT_MAX)));
    bar->setValue(top >= maxTop() ? maximum
                                  : static_cast<int>(std::min<std::size_t>(top.segment, INT_MAX)));
    settingBar = false;
  }

  void setTop(ScrollPos pos) {
    pos = std::min(pos, maxTop());
    if (pos == top) return;
    top = pos;
    updateScrollBar();
    viewport()->update();
  }

  void scrollBy(long long dy) { setTop(moveBy(top, dy)); }

  // Where the viewport's point falls in the text; above the text is its top line, below it the end.
  rtf::TextPos posAt(QPoint point) {
    if (count() == 0) return {};
    long long y = -top.offset;
    const int bottom = viewport()->height();
    point.setY(std::clamp(point.y(), 0, std::max(0, bottom - 1)));
    for (std::size_t s = top.segment; s < count(); ++s) {
      SegmentLayout& l = layoutOf(s);
      if (point.y() < y + l.height) {
        const qreal local = point.y() - y;
        int lineIndex = l.layout.lineCount() - 1;
        for (int i = 0; i < l.layout.lineCount(); ++i) {
          if (local < l.layout.lineAt(i).rect().bottom()) {
            lineIndex = i;
            break;
          }
        }
        if (lineIndex < 0) return l.posOf(0);
        return l.posOf(l.layout.lineAt(lineIndex).xToCursor(point.x() - kMargin));
      }
      y += l.height;
    }
    return view::DocumentEnd(document);
  }

  // The caret's line: its segment, line number and the line's top in the segment.
  struct Place {
    std::size_t segment;
    int line;
  };
  Place placeOf(rtf::TextPos pos) {
    const std::size_t s = segments.indexOf(pos);
    SegmentLayout& l = layoutOf(s);
    return {s, l.lineOf(l.unitOf(pos.offset))};
  }

  // Distance from the viewport's top to a segment's top, when it lies within reach of the screen.
  std::optional<long long> segmentY(std::size_t segment) {
    if (segment < top.segment) return std::nullopt;
    long long y = -top.offset;
    for (std::size_t s = top.segment; s < segment; ++s) {
      y += heightOf(s);
      if (y > viewport()->height()) return std::nullopt;
    }
    return y;
  }

  void ensureVisible(rtf::TextPos pos) {
    if (count() == 0) return;
    const Place place = placeOf(pos);
    SegmentLayout& l = layoutOf(place.segment);
    if (l.layout.lineCount() == 0) return;
    const QRectF line = l.layout.lineAt(place.line).rect();
    const ScrollPos lineTop{place.segment, static_cast<int>(line.top())};
    if (lineTop < top) {
      setTop(lineTop);
      return;
    }
    const auto y = segmentY(place.segment);
    if (!y || *y + line.bottom() > viewport()->height()) {
      setTop(moveBy({place.segment, static_cast<int>(std::ceil(line.bottom()))},
                    -viewport()->height()));
    }
  }

  void moveCursor(rtf::TextPos pos, bool keepGoal = false) {
    cursor = view::ClampPos(document, pos);
    if (!keepGoal) goalX.reset();
    ensureVisible(cursor);
    selectionChanged();
  }

  // One line up (-1) or down (+1) from the caret, at the same horizontal place.
  rtf::TextPos lineMove(int direction) {
    if (count() == 0) return {};
    const Place place = placeOf(cursor);
    SegmentLayout& l = layoutOf(place.segment);
    if (!goalX) goalX = l.layout.lineAt(place.line).cursorToX(l.unitOf(cursor.offset));
    std::size_t segment = place.segment;
    int line = place.line + direction;
    if (line < 0) {
      if (segment == 0) return {0, 0};
      --segment;
      line = layoutOf(segment).layout.lineCount() - 1;
    } else if (line >= l.layout.lineCount()) {
      if (segment + 1 >= count()) return view::DocumentEnd(document);
      ++segment;
      line = 0;
    }
    SegmentLayout& target = layoutOf(segment);
    if (target.layout.lineCount() == 0) return target.posOf(0);
    return target.posOf(target.layout.lineAt(std::max(0, line)).xToCursor(*goalX));
  }

  rtf::TextPos lineEdge(bool end) {
    if (count() == 0) return {};
    const Place place = placeOf(cursor);
    SegmentLayout& l = layoutOf(place.segment);
    if (l.layout.lineCount() == 0) return l.posOf(0);
    const QTextLine line = l.layout.lineAt(place.line);
    return l.posOf(end ? line.textStart() + line.textLength() : line.textStart());
  }

  rtf::TextPos charMove(int direction, bool word) {
    if (count() == 0) return {};
    const std::size_t s = segments.indexOf(cursor);
    SegmentLayout& l = layoutOf(s);
    const qsizetype unit = l.unitOf(cursor.offset);
    const auto mode = word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    if (direction > 0) {
      if (unit < l.decoded.text.size()) return l.posOf(l.layout.nextCursorPosition(unit, mode));
      if (cursor.paragraph + 1 < document.paragraphCount()) return {cursor.paragraph + 1, 0};
      return cursor;
    }
    if (unit > 0) return l.posOf(l.layout.previousCursorPosition(unit, mode));
    if (l.segment.begin > 0) {
      SegmentLayout& previous = layoutOf(s - 1);
      return previous.posOf(
          previous.layout.previousCursorPosition(previous.decoded.text.size(), mode));
    }
    if (cursor.paragraph > 0) {
      return {cursor.paragraph - 1, document.paragraphText(cursor.paragraph - 1).size()};
    }
    return cursor;
  }

  void selectWordAt(rtf::TextPos pos) {
    if (count() == 0) return;
    SegmentLayout& l = layoutOf(segments.indexOf(pos));
    const QString& text = l.decoded.text;
    qsizetype at = l.unitOf(pos.offset);
    if ((at >= text.size() || !IsWordChar(text[at])) && at > 0 && IsWordChar(text[at - 1])) --at;
    qsizetype from = at, to = at;
    if (at < text.size() && IsWordChar(text[at])) {
      while (from > 0 && IsWordChar(text[from - 1])) --from;
      while (to < text.size() && IsWordChar(text[to])) ++to;
    } else if (at < text.size()) {
      to = l.layout.nextCursorPosition(at);
    }
    anchor = l.posOf(from);
    cursor = l.posOf(to);
    goalX.reset();
    selectionChanged();
  }

  void selectionChanged() {
    copyAction->setEnabled(anchor != cursor);
    viewport()->update();
  }

  void pruneCache() {
    const std::size_t shown = visibleSegments;
    // Pruned at every paint that leaves the window, so that each frees a page's worth at most.
    if (cache.size() <= shown + 2 * kCacheSpare) return;
    const std::size_t first = top.segment > kCacheSpare ? top.segment - kCacheSpare : 0;
    const std::size_t last = top.segment + shown + kCacheSpare;
    for (auto it = cache.begin(); it != cache.end();) {
      it = it->first < first || it->first > last ? cache.erase(it) : std::next(it);
    }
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

    long long y = -top.offset;
    const int bottom = viewport()->height();
    std::size_t s = top.segment;
    for (; s < count() && y < bottom; ++s) {
      SegmentLayout& l = layoutOf(s);
      if (y + l.height > area.top() && y < area.bottom() + 1) {
        QList<QTextLayout::FormatRange> selections;
        const rtf::TextPos segFrom{l.segment.paragraph, l.segment.begin};
        const rtf::TextPos segTo{l.segment.paragraph, l.segment.end};
        if (from < to && from <= segTo && to >= segFrom) {
          const qsizetype a = from <= segFrom ? 0 : l.unitOf(from.offset);
          const qsizetype b = to >= segTo ? l.decoded.text.size() : l.unitOf(to.offset);
          if (b > a) selections.append({static_cast<int>(a), static_cast<int>(b - a), selected});
        }
        l.layout.draw(&painter, QPointF(kMargin, static_cast<qreal>(y)), selections);
        // A selected paragraph break shows as a blank's width after the text, so that selected
        // empty lines can be seen.
        const bool paragraphEnd =
            l.segment.end == document.paragraphText(l.segment.paragraph).size();
        if (paragraphEnd && from <= segTo && to > segTo && l.layout.lineCount() > 0) {
          const QTextLine last = l.layout.lineAt(l.layout.lineCount() - 1);
          painter.fillRect(QRectF(kMargin + last.naturalTextWidth(),
                                  static_cast<qreal>(y) + last.y(), breakWidth, last.height()),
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
    pruneCache();
  }
};

RichTextView::RichTextView(QWidget* parent)
    : QAbstractScrollArea(parent), d_(std::make_unique<Private>(this)) {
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
  connect(d_->selectAllAction, &QAction::triggered, this, &RichTextView::selectAll);
  addAction(d_->copyAction);
  addAction(d_->selectAllAction);

  d_->rebuildFormats();
  d_->updateScrollBar();
}

RichTextView::~RichTextView() = default;

void RichTextView::setText(const QString& plain) {
  rtf::DocumentBuilder builder;
  const QByteArray utf8 = plain.toUtf8();
  const QFont base = font();
  builder.addFont(rtf::Font{base.family().toStdString(), 0});
  rtf::CharStyle style;
  if (base.pointSizeF() > 0)
    style.sizeHalfPoints = static_cast<std::uint16_t>(std::lround(base.pointSizeF() * 2));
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
  d_->setDocument(std::move(document));
  d_->updateScrollBar();
  viewport()->update();
  emit contentChanged();
}

std::string RichTextView::toRtf() const { return rtf::WriteRtf(d_->document).take(); }

const rtf::Document& RichTextView::document() const { return d_->document; }

QString RichTextView::selectedText() const {
  if (!hasSelection()) return {};
  return QString::fromUtf8(view::PlainTextUtf8(d_->document, selectionStart(), selectionEnd()));
}

void RichTextView::selectAll() {
  d_->anchor = {};
  d_->cursor = view::DocumentEnd(d_->document);
  d_->goalX.reset();
  d_->selectionChanged();
}

void RichTextView::copy() const {
  if (!hasSelection()) return;
  const rtf::TextPos from = selectionStart(), to = selectionEnd();
  const rtf::Document& document = d_->document;
  // The three forms only read the document; built side by side, a whole log copies in the time
  // of the slowest one.
  auto rtf = std::async(std::launch::async, [&] { return rtf::WriteRtf(document, from, to); });
  auto html = std::async(std::launch::async, [&] { return view::HtmlUtf8(document, from, to); });
  auto mime = std::make_unique<SelectionMimeData>();
  // UTF-8 bytes under text/plain read back as text; they spare a UTF-16 copy of a whole log.
  mime->setData(QStringLiteral("text/plain"), view::PlainTextUtf8(document, from, to));
  mime->setData(QStringLiteral("text/html"), html.get());
  mime->setRtf(rtf.get());
  QGuiApplication::clipboard()->setMimeData(mime.release());
}

rtf::TextPos RichTextView::selectionStart() const { return std::min(d_->anchor, d_->cursor); }
rtf::TextPos RichTextView::selectionEnd() const { return std::max(d_->anchor, d_->cursor); }
bool RichTextView::hasSelection() const { return d_->anchor != d_->cursor; }

std::size_t RichTextView::firstVisibleParagraph() const {
  if (d_->count() == 0) return 0;
  return d_->segments.at(std::min(d_->top.segment, d_->count() - 1)).paragraph;
}

std::size_t RichTextView::lastVisibleParagraph() const {
  if (d_->count() == 0) return 0;
  long long y = -d_->top.offset;
  std::size_t s = std::min(d_->top.segment, d_->count() - 1);
  for (; s + 1 < d_->count(); ++s) {
    y += d_->heightOf(s);
    if (y >= viewport()->height()) break;
  }
  return d_->segments.at(s).paragraph;
}

QFont RichTextView::fontForStyle(rtf::StyleId style) const {
  if (style >= d_->formats.size()) return d_->baseFont;
  return d_->formats[style].font();
}

QString RichTextView::displayFamily(const QString& family) {
  if (!family.isEmpty() && InstalledFamilies().contains(family.toCaseFolded())) return family;
  return FallbackFamily();
}

std::size_t RichTextView::memoryBytes() const {
  std::size_t bytes = d_->document.memoryBytes() + d_->segments.memoryBytes() +
                      d_->formats.capacity() * sizeof(QTextCharFormat);
  for (const auto& [index, layout] : d_->cache) {
    // The decoded text, its offsets, and the layout's glyphs, advances, offsets and clusters
    // (about 40 bytes per character).
    bytes += sizeof(SegmentLayout) + static_cast<std::size_t>(layout->decoded.text.capacity()) * 2 +
             layout->decoded.byteOf.capacity() * sizeof(std::uint32_t) +
             static_cast<std::size_t>(layout->decoded.text.size()) * 40;
  }
  return bytes;
}

QAction* RichTextView::copyAction() const { return d_->copyAction; }
QAction* RichTextView::selectAllAction() const { return d_->selectAllAction; }

std::unique_ptr<QMenu> RichTextView::createContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  d_->copyAction->setEnabled(hasSelection());
  menu->addAction(d_->copyAction);
  menu->addAction(d_->selectAllAction);
  return menu;
}

void RichTextView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  d_->paint(painter, event->rect());
}

void RichTextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  d_->maxTopCache.reset();
  // Rewrapped, the top paragraph may have become shorter than the offset into it.
  d_->top = std::min(d_->moveBy(d_->top, 0), d_->maxTop());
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
    return;
  }
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool control = event->modifiers() & Qt::ControlModifier;
  const int page = std::max(d_->lineStep, viewport()->height() - d_->lineStep);
  Private& d = *d_;
  // Without Shift the keys only scroll: the log is read, not edited, and the selection stays.
  // With Shift they move the selection's free end from where the last click put it.
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int direction = event->key() == Qt::Key_Up ? -1 : 1;
      if (shift)
        d.moveCursor(d.lineMove(direction), true);
      else
        d.scrollBy(static_cast<long long>(direction) * d.lineStep);
      return;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const int direction = event->key() == Qt::Key_PageUp ? -1 : 1;
      if (shift && d.count() > 0) {
        // The caret keeps its place on the screen while the page moves under it.
        const Private::Place place = d.placeOf(d.cursor);
        SegmentLayout& l = d.layoutOf(place.segment);
        const auto y = d.segmentY(place.segment);
        QPoint point(kMargin, direction < 0 ? 0 : viewport()->height() - 1);
        if (y && l.layout.lineCount() > 0) {
          const QTextLine line = l.layout.lineAt(place.line);
          point = QPoint(kMargin + static_cast<int>(line.cursorToX(l.unitOf(d.cursor.offset))),
                         static_cast<int>(*y + line.rect().center().y()));
        }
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
        d.moveCursor(control ? (end ? view::DocumentEnd(d.document) : rtf::TextPos{})
                             : d.lineEdge(end));
      else
        d.setTop(end ? d.maxTop() : ScrollPos{});
      return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (shift) d.moveCursor(d.charMove(event->key() == Qt::Key_Left ? -1 : 1, control));
      return;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void RichTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const rtf::TextPos pos = d_->posAt(event->position().toPoint());
  if (!(event->modifiers() & Qt::ShiftModifier)) d_->anchor = pos;
  d_->cursor = pos;
  d_->goalX.reset();
  d_->dragging = true;
  d_->lastMouse = event->position().toPoint();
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
  d_->cursor = d_->posAt(d_->lastMouse);
  d_->selectionChanged();
}

void RichTextView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    d_->dragging = false;
    d_->autoScroll.stop();
  }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void RichTextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  d_->selectWordAt(d_->posAt(event->position().toPoint()));
  d_->dragging = false;
}

void RichTextView::wheelEvent(QWheelEvent* event) {
  const QPoint pixels = event->pixelDelta();
  long long dy = 0;
  if (!pixels.isNull()) {
    dy = -pixels.y();
  } else {
    dy = -static_cast<long long>(event->angleDelta().y()) * QApplication::wheelScrollLines() *
         d_->lineStep / 120;
  }
  d_->scrollBy(dy);
  event->accept();
}

void RichTextView::contextMenuEvent(QContextMenuEvent* event) {
  const std::unique_ptr<QMenu> menu = createContextMenu();
  menu->exec(event->globalPos());
}

void RichTextView::timerEvent(QTimerEvent* event) {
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
               (beyond < 0 ? -d_->lineStep : d_->lineStep) / 2);
  d_->cursor = d_->posAt(d_->lastMouse);
  d_->selectionChanged();
}

void RichTextView::scrollContentsBy(int, int) {
  if (d_->settingBar) return;
  // The user moved the scroll bar: its value is the top segment, its maximum the end.
  const int value = verticalScrollBar()->value();
  Private& d = *d_;
  d.top = value >= d.barMaximum()
              ? d.maxTop()
              : std::min(ScrollPos{static_cast<std::size_t>(value), 0}, d.maxTop());
  viewport()->update();
}

}  // namespace ravenlog
