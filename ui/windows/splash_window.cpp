#include "ui/windows/splash_window.h"

#include <QPainter>
#include <QtGlobal>

#include "settings/colour_file.h"
#include "ui/widgets/window_kit.h"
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
  mainWindow_ = new MainWindow(context_);
  ShowAndRaise(mainWindow_);
  close();
}

MainWindow* SplashWindow::mainWindow() const { return mainWindow_; }

void SplashWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.drawPixmap(0, 0, picture_);
}

}  // namespace ravenlog
