#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>

#include "conversion/channels.h"

class QWidget;

namespace ravenlog {

class RememberedState;

// The modal dialogs the windows show. The program passes Qt's dialogs (QtDialogs); tests pass
// canned answers so that nothing waits for a user.
struct Dialogs {
  // The chosen file's full path, or an empty string when the user cancelled. filters are in the
  // order offered, the first one active; the dialog starts in startFolder (empty: the toolkit's
  // choice).
  std::function<QString(QWidget* parent, const QString& title, const QStringList& filters,
                        const QString& startFolder)>
      openFile;
  // The accepted colour, or nothing when the user cancelled.
  std::function<std::optional<QColor>(QWidget* parent, const QColor& initial)> chooseColour;
};

// QFileDialog and QColorDialog.
Dialogs QtDialogs();

// What every window of the program works with. The settings table outlives all windows.
struct ProgramContext {
  ChannelSettings* settings = nullptr;
  // Holds "color.ini": the program's folder, or the user's configuration folder when the program's
  // is not writable (ChooseSettingsFolder).
  std::filesystem::path programDir;
  Dialogs dialogs;
  // The last folder, recent logs and window geometry between runs; nothing is remembered without.
  // It outlives all windows.
  RememberedState* remembered = nullptr;
};

}  // namespace ravenlog
