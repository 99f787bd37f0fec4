/*
 * Turns Qt's events into scrolling and selection. A left press sets the cursor and starts a drag,
 * moves extend it, and the release finishes the selection; keys with Shift change it step by step,
 * and their release finishes it. One timer scrolls on while the mouse is held past an edge,
 * another replaces guessed starts of long paragraphs' pieces. The scroll bar and top follow each
 * other, with a flag to stop the echo.
 */
#include "ui/view/rich_text_view.h"
#include "ui/view/rich_text_view_private.h"

namespace ravenlog {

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
  // A page keeps one line of overlap: 400 pixels with a 20 pixel line give 380. A very low
  // viewport still moves by a line.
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
        // Taken before the scroll, so posAt() below finds the text that has come under the same
        // point. A caret out of sight starts from the edge the page moves toward.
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
      // Ctrl matters here with Shift alone: Shift+Home selects to the line's start,
      // Ctrl+Shift+Home to the document's. Plain Home and End go to the document's ends.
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
  // Other buttons leave the selection as it is, so a right click can open the menu to copy it.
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
  // A left press uses up the remembered double click, so selecting a paragraph again takes a new
  // double click.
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
    // Starting a running timer would restart its interval, and steady mouse movement could then
    // hold back the ticks.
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
  // Qt sends this event in place of the second press; time and place are kept for
  // mousePressEvent() to recognise a third.
  d_->doubleClick = Private::Click{d_->lastMouse, event->timestamp()};
  d_->selectUnitAt(d_->posAt(d_->lastMouse), Private::Unit::Word);
}

void RichTextView::wheelEvent(QWheelEvent* event) {
  const QPoint pixels = event->pixelDelta();
  long long dy = 0;
  if (!pixels.isNull()) {
    dy = -pixels.y();
  } else {
    // A notch is 120 units, positive away from the user. One notch back with 3 lines of 20 pixels
    // gives 60. Multiplying first keeps small turns: 15 units still move 7 pixels.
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
    // A changed count means that guessed starts were corrected, so the place is kept and the view
    // repainted; otherwise no repaint is needed.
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
  // With height 600, a 20 pixel line and the mouse at y 640, beyond is 41 and a tick scrolls 51
  // pixels. Clamping limits a tick to a viewport's height and half a line.
  d_->scrollBy(static_cast<long long>(std::clamp(beyond, -height, height)) +
               (beyond < 0 ? -d_->styles.lineStep() : d_->styles.lineStep()) / 2);
  d_->dragTo(d_->lastMouse);
}

void RichTextView::scrollContentsBy(int, int) {
  // Setting the value from code lands here too and would drop the pixel offset within the top
  // segment.
  if (d_->settingBar) return;
  // The user moved the scroll bar: its value is the top segment, its maximum the end.
  const int value = verticalScrollBar()->value();
  Private& d = *d_;
  // The bar counts whole segments, while the last screen may begin inside one; its maximum
  // therefore means the end itself.
  d.top = value >= d.barMaximum() ? d.layouts().endTop(viewport()->height())
                                  : std::min(view::ScrollPos{static_cast<std::size_t>(value), 0}, d.maxTop());
  viewport()->update();
}

}  // namespace ravenlog
