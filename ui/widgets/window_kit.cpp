#include "ui/widgets/window_kit.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMouseEvent>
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

QString FamilyOrFallback(const QString& family) {
  const QStringList installed = QFontDatabase::families();
  if (installed.contains(family, Qt::CaseInsensitive)) return family;
  for (const QString& candidate : {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}) {
    if (installed.contains(candidate, Qt::CaseInsensitive)) return candidate;
  }
  QFont sans;
  sans.setStyleHint(QFont::SansSerif);
  return sans.defaultFamily();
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

}  // namespace ravenlog
