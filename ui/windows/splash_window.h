#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ui/app/dialogs.h"

namespace ravenlog {

class ClickLabel;
class MainWindow;

// The start-up window: loads the channel settings, shows the title picture and gives way to the
// main window after its interval or on a click in its upper-left area, exactly once.
class SplashWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDesignIntervalMs = 5000;

  // Loads the settings into context.settings from context.programDir before anything else.
  // The window deletes itself when it closes.
  explicit SplashWindow(ProgramContext context, int intervalMs = kDesignIntervalMs, QWidget* parent = nullptr);

  // A log to show at start (the program's argument): once the splash is on screen, the main window
  // opens it unseen, and the splash gives way as soon as the document is in it (or earlier, by its
  // interval or a click).
  void openAtStart(const QString& path);

  // Shows the main window and closes the splash; a second call only raises the main window.
  void leave();

  // The main window it handed over to, while it exists.
  MainWindow* mainWindow() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ProgramContext context_;
  QPixmap picture_;
  QTimer* timer_ = nullptr;
  ClickLabel* clickArea_ = nullptr;  // the upper-left area a click leaves by
  QPointer<MainWindow> mainWindow_;
  bool left_ = false;
  QString startLog_;
  bool startLogOpened_ = false;

  void openStartLog();
};

}  // namespace ravenlog
