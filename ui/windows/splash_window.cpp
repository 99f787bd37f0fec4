#include "ui/windows/splash_window.h"

#include <QPainter>
#include <QtGlobal>

#include "settings/colour_file.h"
#include "ui/widgets/click_label.h"
#include "ui/widgets/design_layout.h"
#include "ui/widgets/window_placement.h"
#include "ui/windows/main_window.h"

namespace ravenlog {

SplashWindow::SplashWindow(ProgramContext context, int intervalMs, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), context_(std::move(context)) {
  // The settings come first: nothing else of the program runs before them.
  if (context_.settings) {
    if (const auto error = LoadChannelSettings(*context_.settings, context_.programDir)) {
      // The program goes on with the defaults; the options window reports a failing save.
      qWarning("%s", error->message.c_str());
    }
  }

  setObjectName(QStringLiteral("Form3"));
  CentreOnFirstShow(this);
  // No title bar shows it, but task switchers and screen readers do.
  setWindowTitle(MainWindow::caption());
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(TwipsToPx(8505), TwipsToPx(6345));
  picture_.load(QStringLiteral(":/ravenlog/splash.jpg"));

  clickArea_ = new ClickLabel(this);
  clickArea_->setObjectName(QStringLiteral("Label1"));
  clickArea_->setText(QStringLiteral(" "));
  PlaceTwips(clickArea_, 120, 120, 2535, 1815);
  connect(clickArea_, &ClickLabel::clicked, this, &SplashWindow::leave);

  // The interval counts from the loading of the window, not from its showing.
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setSingleShot(true);
  timer_->setInterval(intervalMs);
  connect(timer_, &QTimer::timeout, this, &SplashWindow::leave);
  timer_->start();
}

void SplashWindow::openAtStart(const QString& path) { startLog_ = path; }

void SplashWindow::openStartLog() {
  if (startLogOpened_ || startLog_.isEmpty() || left_) return;
  startLogOpened_ = true;
  mainWindow_ = new MainWindow(context_);
  connect(mainWindow_, &MainWindow::logShown, this, &SplashWindow::leave);
  mainWindow_->openLog(startLog_);
}

void SplashWindow::leave() {
  if (left_) {
    if (mainWindow_) ShowAndRaise(mainWindow_);
    return;
  }
  left_ = true;
  timer_->stop();
  clickArea_->setEnabled(false);
  // The main window is shown before the splash closes, so the program never has no window open
  // and does not end in between.
  if (!mainWindow_) mainWindow_ = new MainWindow(context_);
  ShowAndRaise(mainWindow_);
  if (!startLog_.isEmpty() && !startLogOpened_) {
    // Gone before the log could start: the main window opens it, once it is on screen.
    startLogOpened_ = true;
    const QPointer<MainWindow> window = mainWindow_;
    const QString path = startLog_;
    QMetaObject::invokeMethod(
        window, [window, path] { window->openLog(path); }, Qt::QueuedConnection);
  }
  close();
}

MainWindow* SplashWindow::mainWindow() const { return mainWindow_; }

void SplashWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.drawPixmap(0, 0, picture_);
  // The picture is on screen once this returns; the conversion may hold the thread after it.
  if (!startLog_.isEmpty() && !startLogOpened_) {
    QMetaObject::invokeMethod(this, &SplashWindow::openStartLog, Qt::QueuedConnection);
  }
}

}  // namespace ravenlog
