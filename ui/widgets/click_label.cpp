#include "ui/widgets/click_label.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace ravenlog {

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) {}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
  event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) emit clicked();
}

// As a push button: Space clicks on its release, so that holding it down clicks once; Enter and
// Return click at once.
void ClickLabel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
      if (!event->isAutoRepeat()) spacePressed_ = true;
      event->accept();
      return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
      event->accept();
      if (!event->isAutoRepeat()) emit clicked();
      return;
    default: QLabel::keyPressEvent(event);
  }
}

void ClickLabel::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) {
    QLabel::keyReleaseEvent(event);
    return;
  }
  event->accept();
  if (event->isAutoRepeat() || !spacePressed_) return;
  spacePressed_ = false;
  emit clicked();
}

// A Space pressed here and released elsewhere is no click.
void ClickLabel::focusOutEvent(QFocusEvent* event) {
  spacePressed_ = false;
  QLabel::focusOutEvent(event);
}

// The style's own focus frame can vanish on a label of its colour: an outer line in the highlight
// colour and an inner one in black or white, whichever stands out from the label's background.
void ClickLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  const QColor background = palette().color(backgroundRole());
  const int luma = (299 * background.red() + 587 * background.green() + 114 * background.blue()) / 1000;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Highlight));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setPen(luma < 128 ? Qt::white : Qt::black);
  painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

}  // namespace ravenlog
