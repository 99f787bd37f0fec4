/*
 * Gives the window tests a private environment: a temporary program folder, a settings table, a
 * remembered state and dialogs that answer from fields set beforehand. SetUp prepares these, and
 * context() then hands a window raw pointers to them, so the fixture must outlive its windows;
 * TearDown closes the windows before it drops the remembered state. The free helpers inspect
 * images and the focus chain, and run pending deletions.
 */
#include "tests/windows/window_test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ui/widgets/file_paths.h"

namespace ravenlog::testing {

Dialogs CannedDialogs::dialogs() {
  Dialogs d;
  d.openFile = [this](QWidget*, const QString& t, const QStringList& f, const QString& start) {
    ++fileCalls;
    title = t;
    filters = f;
    startFolder = start;
    return fileAnswer;
  };
  d.chooseColour = [this](QWidget*, const QColor&) {
    ++colourCalls;
    return colourAnswer;
  };
  return d;
}

void WindowTest::SetUp() {
  // A fatal failure here makes GoogleTest skip the test body but still run TearDown, which copes
  // with a null remembered_.
  ASSERT_TRUE(dir_.isValid());
  settings_.setDefaults();
  remembered_ = std::make_unique<RememberedState>(rememberedFile());
  UseOwnSettings(dir_.path());
}

void WindowTest::TearDown() {
  CloseAllWindows();
  remembered_.reset();
}

QString WindowTest::rememberedFile() const { return dir_.filePath(QStringLiteral("remembered.ini")); }

std::filesystem::path WindowTest::programDir() const { return PathFromQString(dir_.path()); }

std::filesystem::path WindowTest::colourFile() const { return programDir() / "color.ini"; }

ProgramContext WindowTest::context() {
  ProgramContext c;
  c.settings = &settings_;
  c.programDir = programDir();
  c.dialogs = answers_.dialogs();
  c.remembered = remembered_.get();
  return c;
}

void WindowTest::writeColourFile(const std::vector<std::string>& lines) const {
  // Binary mode keeps the CR LF as written; text mode on Windows would turn it into CR CR LF.
  std::ofstream out(colourFile(), std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\r\n";
}

std::string WindowTest::colourFileBytes() const {
  std::ifstream in(colourFile(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> WindowTest::colourFileLines() const {
  const std::string bytes = colourFileBytes();
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    // A final CR LF adds no empty line: "a\r\nb" and "a\r\nb\r\n" both give two lines, while an
    // empty file gives none.
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

void UseOwnSettings(const QString& dir) {
  // Per process: tests running side by side must not see each other's settings.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
  QSettings().clear();
}

std::string FixtureLog(const char* name) { return std::string(RAVENLOG_TEST_DATA_DIR) + "/logs/" + name; }

int CountColour(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
  int count = 0;
  // Clipping keeps pixelColor within the image; with no overlap the bottom lies above the top and
  // the count stays 0.
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
          std::abs(c.blue() - colour.blue()) <= tolerance) {
        ++count;
      }
    }
  }
  return count;
}

std::vector<QString> TabOrder(QWidget* start) {
  std::vector<QString> order;
  QWidget* current = start;
  do {
    // Inner parts such as a scroll area's viewport pass the focus on to their owner.
    if ((current->focusPolicy() & Qt::TabFocus) && current->isEnabled() && !current->focusProxy() &&
        current->window() == start->window()) {
      order.push_back(current->objectName());
    }
    // The focus chain is a ring, so the walk ends on coming back to start, which the do-while has
    // tested first.
    current = current->nextInFocusChain();
  } while (current != start && order.size() < 50);
  return order;
}

void RunDeferredDeletes() {
  // processEvents alone can leave deferred deletions pending outside a running event loop, so they
  // are sent explicitly; the second pass takes those scheduled in between.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CloseAllWindows() {
  QApplication::closeAllWindows();
  RunDeferredDeletes();
  // Windows that were never shown do not take part in closeAllWindows.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // Only widgets that delete themselves on closing are closed here; others may belong to the
    // test.
    if (w->testAttribute(Qt::WA_DeleteOnClose)) {
      w->close();
    }
  }
  RunDeferredDeletes();
}

}  // namespace ravenlog::testing
