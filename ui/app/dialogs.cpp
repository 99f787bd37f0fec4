/*
 * Fills the Dialogs callbacks with Qt's static modal dialogs, each call blocking until the user
 * answers.
 */
#include "ui/app/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>

namespace ravenlog {

Dialogs QtDialogs() {
  Dialogs d;
  d.openFile = [](QWidget* parent, const QString& title, const QStringList& filters, const QString& startFolder) {
    return QFileDialog::getOpenFileName(parent, title, startFolder, filters.join(QStringLiteral(";;")));
  };
  d.chooseColour = [](QWidget* parent, const QColor& initial) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(initial, parent);
    // A cancelled dialog gives an invalid colour, which is reported as nothing.
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
  };
  return d;
}

}  // namespace ravenlog
