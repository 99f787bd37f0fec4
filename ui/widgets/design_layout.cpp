/*
 * Turns the design's twips and points into Qt rectangles and fonts. Position and size are rounded
 * separately, each to its nearest pixel: a left of 100 twips and one of 110 both land on pixel 7.
 */
#include "ui/widgets/design_layout.h"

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

}  // namespace ravenlog
