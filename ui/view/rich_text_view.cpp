/*
 * Carries the public side of the text view: it swaps or edits the shown document, keeps the
 * selection and tells what is visible. The state lives in d_, where anchor and cursor make the
 * selection and top names the segment and pixel offset at the upper edge. Content changes emit
 * contentAboutToChange() while the old document is still held, then refit the layouts and scroll
 * bar, and emit contentChanged() last. A copy shares the document with the clipboard, so edits
 * check its use count first.
 */
#include "ui/view/rich_text_view.h"

#include "ui/view/rich_text_view_private.h"

namespace ravenlog {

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
  // A menu choice has no key release to end it, so the selection is marked pending and finished at
  // once; selectAll() alone does neither.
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
  // pointSizeF() is -1 for a font sized in pixels, and the style then keeps its default size. 10.5
  // points become 21 half-points.
  if (base.pointSizeF() > 0) style.sizeHalfPoints = static_cast<std::uint16_t>(std::lround(base.pointSizeF() * 2));
  const rtf::StyleId id = builder.intern(style);
  builder.reserveText(static_cast<std::size_t>(utf8.size()));
  std::string_view rest(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    // Without a newline find() gives npos, and substr() takes all that is left. For "a\r\nb" the
    // loop appends "a", ends the paragraph, then appends "b".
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
  // Asked before the edit, since the new text changes how far down the view can go.
  const bool wasAtEnd = atEnd();
  emit contentAboutToChange();
  if (d.document.use_count() > 1) {
    // A clipboard still offers the text as it was: it keeps that, the view goes on with a copy.
    d.document = std::make_shared<rtf::Document>(*d.document);
    d.layoutCache.reset(*d.document);
  }
  rtf::Document& doc = *d.document;
  const std::size_t styles = doc.styles().size(), fonts = doc.fonts().size();
  // Clamping to first and then from against it leaves from <= to. With 10 paragraphs, [12, 15)
  // becomes [10, 10), an insertion at the end.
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

// Leaves selectionPending alone: the callers decide when the selection counts as finished.
void RichTextView::selectAll() {
  d_->anchor = {};
  d_->cursor = view::DocumentEnd(*d_->document);
  d_->goalX.reset();
  d_->selectionChanged();
}

void RichTextView::copy() const {
  if (!hasSelection()) return;
  // The export is given the shared document, not a copy of it. The clipboard takes ownership of
  // the released object.
  QGuiApplication::clipboard()->setMimeData(
      view::ExportSelection(d_->document, selectionStart(), selectionEnd()).release());
}

// A backward drag leaves the cursor before the anchor, so the two are ordered here and not where
// they are set.
rtf::TextPos RichTextView::selectionStart() const { return std::min(d_->anchor, d_->cursor); }
rtf::TextPos RichTextView::selectionEnd() const { return std::max(d_->anchor, d_->cursor); }
bool RichTextView::hasSelection() const { return d_->anchor != d_->cursor; }

void RichTextView::setSelection(rtf::TextPos from, rtf::TextPos to) {
  d_->anchor = view::ClampPos(*d_->document, from);
  d_->cursor = view::ClampPos(*d_->document, to);
  d_->goalX.reset();
  // Otherwise the next key or button release would finish this selection as if the user had made
  // it.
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
    // With a viewport 600 pixels high this covers lines from 600 above the top edge to just under
    // 1200 below it, one screen past either edge.
    d.setTop(*showing);
    return;
  }
  // Counted from the segment's start: with height 600 and a line at 50, the top lands 150 pixels
  // before the segment.
  d.setTop(layouts.moveBy({segment, 0}, line.offset - height / 3));
}

void RichTextView::setHighlights(HighlightSource source) {
  d_->highlights = std::move(source);
  viewport()->update();
}

std::size_t RichTextView::firstVisibleParagraph() const {
  if (d_->count() == 0) return 0;
  // A long paragraph can span several segments, so the segment is mapped back to its paragraph.
  // The count is checked above because count() - 1 would wrap at zero.
  return d_->layoutCache.segments().at(std::min(d_->top.segment, d_->count() - 1)).paragraph;
}

std::size_t RichTextView::lastVisibleParagraph() const {
  if (d_->count() == 0) return 0;
  view::LayoutCache& layouts = d_->layouts();
  // y becomes the lower edge of segment s, measured from the viewport's top. With offset 30,
  // heights 100, 50 and 200 and a viewport of 100, it goes -30, 70, 120 and stops at the second
  // segment.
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

// The menu is also a child of the view, so the caller must destroy it before the view goes.
std::unique_ptr<QMenu> RichTextView::createContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  d_->copyAction->setEnabled(hasSelection());
  menu->addAction(d_->copyAction);
  menu->addAction(d_->selectAllAction);
  bool separated = false;
  for (const QPointer<QAction>& action : d_->menuActions) {
    // Actions deleted meanwhile read as null. The separator waits for the first live one, so a
    // menu without added actions has none.
    if (!action) continue;
    if (!std::exchange(separated, true)) menu->addSeparator();
    menu->addAction(action);
  }
  return menu;
}

void RichTextView::addContextMenuAction(QAction* action) { d_->menuActions.emplace_back(action); }

}  // namespace ravenlog
