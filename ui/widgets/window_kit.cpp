#include "ui/widgets/window_kit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace ravenlog {

QRect PxRect(float left, float top, float width, float height) {
  return QRect(TwipsToPx(left), TwipsToPx(top), TwipsToPx(width), TwipsToPx(height));
}

QRect PxRect(const TwipsRect& r) { return PxRect(r.left, r.top, r.width, r.height); }

void PlaceTwips(QWidget* w, float left, float top, float width, float height) {
  w->setGeometry(PxRect(left, top, width, height));
}

QFont DesignFont(const QString& family, double pointSize, bool bold) {
  QFont font(FamilyOrFallback(family));
  font.setPointSizeF(pointSize);
  font.setBold(bold);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  return font;
}

QColor QColorOf(Colour colour) { return QColor(colour.red, colour.green, colour.blue); }

Colour ColourOf(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return Colour{static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
                static_cast<std::uint8_t>(rgb.blue())};
}

void SetBackground(QWidget* w, const QColor& colour) {
  QPalette palette = w->palette();
  palette.setColor(QPalette::Window, colour);
  w->setPalette(palette);
  w->setAutoFillBackground(true);
}

void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

namespace {

// Centres its window at the first Show event, before the window's own handler runs, then goes.
class CentreOnce final : public QObject {
 public:
  explicit CentreOnce(QWidget* window) : QObject(window) { window->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* window = static_cast<QWidget*>(watched);
      window->removeEventFilter(this);
      CentreOnScreen(window);
      deleteLater();
    }
    return false;
  }
};

}  // namespace

void CentreOnFirstShow(QWidget* window) { new CentreOnce(window); }

void ShowAndRaise(QWidget* window) {
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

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
