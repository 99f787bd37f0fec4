#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include "ui/widgets/fonts.h"  // FamilyOrFallback, which DesignFont uses
#include "ui/widgets/twips.h"

class QWidget;

// The windows' design, given in twips and points, on the screen.
namespace ravenlog {

// A control's rectangle in device-independent pixels.
QRect PxRect(float left, float top, float width, float height);
QRect PxRect(const TwipsRect& r);

// Places a control at a design position given in twips.
void PlaceTwips(QWidget* w, float left, float top, float width, float height);

// A font of the windows' design: family (or its fallback), size in points, weight.
QFont DesignFont(const QString& family, double pointSize, bool bold);

}  // namespace ravenlog
