#pragma once

class QWidget;

// Where top-level windows show, and bringing them to the front.
namespace ravenlog {

// Centres a top-level window on the screen it is on (the primary screen before it is shown).
void CentreOnScreen(QWidget* window);

// Centres the window on the screen when it is first shown, and never again.
void CentreOnFirstShow(QWidget* window);

// Shows a window modeless, or only brings it to the front when it is shown already.
void ShowAndRaise(QWidget* window);

}  // namespace ravenlog
