/*
 * Converts between the program's colours and Qt's, and colours a widget's background through its
 * palette.
 */
#include "ui/widgets/qt_colours.h"

#include <QPalette>
#include <QWidget>

namespace ravenlog {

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
  // Without this a plain child widget lets its parent show through, and the Window colour set
  // above has no effect.
  w->setAutoFillBackground(true);
}

}  // namespace ravenlog
