#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/channels.h"
#include "ui/app/dialogs.h"
#include "ui/app/remembered_state.h"

namespace ravenlog::testing {

// Dialog answers given in advance; records what the windows asked.
struct CannedDialogs {
  QString fileAnswer;                  // empty: the user cancelled
  std::optional<QColor> colourAnswer;  // nothing: the user cancelled
  int fileCalls = 0;
  int colourCalls = 0;
  QString title;
  QStringList filters;
  QString startFolder;

  // The seam the windows get; it refers to this object, which must outlive them.
  Dialogs dialogs();
};

// A program directory of its own for each test, with the settings table the windows use and a
// remembered state in a file of that directory, never the user's.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path programDir() const;
  std::filesystem::path colourFile() const;
  QString rememberedFile() const;
  ProgramContext context();

  // Writes "color.ini" with the given lines, each ended by CR LF.
  void writeColourFile(const std::vector<std::string>& lines) const;
  std::vector<std::string> colourFileLines() const;
  std::string colourFileBytes() const;

  QTemporaryDir dir_;
  ChannelSettings settings_;
  CannedDialogs answers_;
  std::unique_ptr<RememberedState> remembered_;
};

std::string FixtureLog(const char* name);

// The pixels of an area that have a colour, give or take `tolerance` in each channel.
int CountColour(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 8);

// The program's top-level widgets of one kind, visible or not, not yet deleted.
template <typename W>
std::vector<W*> TopLevel() {
  std::vector<W*> found;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* typed = qobject_cast<W*>(w)) found.push_back(typed);
  }
  return found;
}

// The object names of the widgets that Tab visits, from start round its window once.
std::vector<QString> TabOrder(QWidget* start);

// Settings of the test's own in dir, empty as at a first start ("Следить за файлом" off).
void UseOwnSettings(const QString& dir);

// Closes every window and runs the deletions that closing scheduled.
void CloseAllWindows();
void RunDeferredDeletes();

}  // namespace ravenlog::testing
