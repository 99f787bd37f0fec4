#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>

#include "common/colour.h"
#include "ui/widgets/fonts.h"  // FamilyOrFallback, which DesignFont uses
#include "ui/widgets/twips.h"

class QWidget;

namespace ravenlog {

// A control's rectangle in device-independent pixels.
QRect PxRect(float left, float top, float width, float height);
QRect PxRect(const TwipsRect& r);

// Places a control at a design position given in twips.
void PlaceTwips(QWidget* w, float left, float top, float width, float height);

// A font of the windows' design: family (or its fallback), size in points, weight.
QFont DesignFont(const QString& family, double pointSize, bool bold);

// A colour as Qt takes it, and back (a QColor of any spec is converted to RGB; alpha is dropped).
QColor QColorOf(Colour colour);
Colour ColourOf(const QColor& colour);

// Gives a widget an opaque background of one colour.
void SetBackground(QWidget* w, const QColor& colour);

// Centres a top-level window on the screen it is on (the primary screen before it is shown).
void CentreOnScreen(QWidget* window);

// Centres the window on the screen when it is first shown, and never again.
void CentreOnFirstShow(QWidget* window);

// Shows a window modeless, or only brings it to the front when it is shown already.
void ShowAndRaise(QWidget* window);

// A label that reports a click (a press and a release of the left button inside it). Like any label
// it takes no focus; given a focus policy it takes the keyboard as well: Space (pressed and
// released), Enter and Return click it, and a focus frame shows while it has the focus.
class ClickLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickLabel(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool pressed_ = false;
  bool spacePressed_ = false;
};

}  // namespace ravenlog
