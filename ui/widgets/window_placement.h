#pragma once

class QWidget;

// Where top-level windows show, and bringing them to the front.
namespace ravenlog {

// Centres a top-level window on the screen it is on (the primary screen before it is shown).
void CentreOnScreen(QWidget* window);

// Centres a top-level window over `owner` while that shows, kept on the owner's screen; else on
// the screen.
void CentreOver(QWidget* window, const QWidget* owner);

// Centres the window over `owner` (or, without one, on the screen) when it is first shown, and
// never again.
void CentreOnFirstShow(QWidget* window, const QWidget* owner = nullptr);

// Shows a window modeless, or only brings it to the front when it is shown already.
void ShowAndRaise(QWidget* window);

}  // namespace ravenlog
