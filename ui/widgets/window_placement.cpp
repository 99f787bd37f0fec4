/*
 * Places top-level windows and brings them to the front. A window to be centred at its first show
 * gets an event filter, which calls CentreOver() at that moment; this falls back to
 * CentreOnScreen() when there is no visible owner.
 */
#include "ui/widgets/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace ravenlog {

void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

void CentreOver(QWidget* window, const QWidget* owner) {
  if (owner == nullptr || !owner->isVisible()) {
    CentreOnScreen(window);
    return;
  }
  QRect frame = window->frameGeometry();
  frame.moveCenter(owner->frameGeometry().center());
  if (const QScreen* screen = owner->screen()) {
    const QRect area = screen->availableGeometry();
    // right() is the last pixel inside, hence the + 1: on an area from 0 to 1919 a frame 800 wide
    // may start at 0 to 1120. The max keeps the bounds in order for a window wider than the area,
    // which then starts at its left edge.
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
  }
  window->move(frame.topLeft());
}

namespace {

// Centres its window at the first Show event, before the window's own handler runs, then goes.
class CentreOnce final : public QObject {
 public:
  // As a child of the window the filter is deleted with it, even if the window never shows.
  CentreOnce(QWidget* window, const QWidget* owner) : QObject(window), owner_(owner) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* window = static_cast<QWidget*>(watched);
      window->removeEventFilter(this);
      CentreOver(window, owner_);
      // Deleted later, since Qt is still inside this object's call.
      deleteLater();
    }
    return false;
  }

 private:
  // Becomes null if the owner is deleted before the window shows; the window is then centred on
  // the screen.
  QPointer<const QWidget> owner_;
};

}  // namespace

void CentreOnFirstShow(QWidget* window, const QWidget* owner) { new CentreOnce(window, owner); }

void ShowAndRaise(QWidget* window) {
  // Drops only the minimised bit, so a maximised window comes back maximised.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace ravenlog
