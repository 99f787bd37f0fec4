#pragma once

#include <QColor>

#include "common/colour.h"

class QWidget;

namespace ravenlog {

// A colour as Qt takes it, and back (a QColor of any spec is converted to RGB; alpha is dropped).
QColor QColorOf(Colour colour);
Colour ColourOf(const QColor& colour);

// Gives a widget an opaque background of one colour.
void SetBackground(QWidget* w, const QColor& colour);

}  // namespace ravenlog
