#include "ui/windows/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMoveEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <new>
#include <string>
#include <system_error>

#include "common/file_errors.h"
#include "conversion/conversion_run.h"
#include "conversion/rtf_document.h"
#include "ravenlog/version.h"
#include "settings/options_window.h"
#include "ui/view/rich_text_view.h"
#include "ui/widgets/file_paths.h"
#include "ui/widgets/window_kit.h"
#include "ui/windows/about_window.h"

namespace ravenlog {
namespace {

// The conversion sets the bar's value three times per log line. Remember every value but repaint
// only when the filled part would grow by a pixel, and then at most every 50 ms: a million-line
// log then costs a handful of repaints instead of millions of widget updates.
class BarProgress final : public ProgressSink {
 public:
  explicit BarProgress(QProgressBar* bar) : bar_(bar) { clock_.start(); }

  void setMaximum(float maximum) override {
    maximum_ = maximum;
    bar_->setRange(0, static_cast<int>(maximum));
    pixelsPerUnit_ = maximum > 0 ? static_cast<float>(bar_->width()) / maximum : 0.0f;
    lastPixel_ = -1;
  }
  float maximum() const override { return maximum_; }

  void setValue(float value) override {
    value_ = value;
    const int pixel = static_cast<int>(value * pixelsPerUnit_);
    if (pixel == lastPixel_) return;
    lastPixel_ = pixel;
    if (painted_ && clock_.elapsed() - lastPaintMs_ < kRepaintIntervalMs) return;
    bar_->setValue(static_cast<int>(value_));
    bar_->repaint();  // the run holds the thread, so an update() would wait for its end
    painted_ = true;
    lastPaintMs_ = clock_.elapsed();
  }

  // The last value exactly; the event loop paints it.
  void finish() {
    if (hasValue()) bar_->setValue(static_cast<int>(value_));
  }

 private:
  static constexpr qint64 kRepaintIntervalMs = 50;
  bool hasValue() const { return value_ >= 0; }

  QProgressBar* bar_;
  QElapsedTimer clock_;
  float maximum_ = 0;
  float value_ = -1;
  float pixelsPerUnit_ = 0;
  int lastPixel_ = -1;
  bool painted_ = false;
  qint64 lastPaintMs_ = 0;
};

class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

MainWindow::MainWindow(ProgramContext context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(std::move(context)) {
  setObjectName(QStringLiteral("Form1"));
  CentreOnFirstShow(this);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(caption());
  SetBackground(this, Qt::white);

  view_ = new RichTextView(this);
  view_->setObjectName(QStringLiteral("RTF"));
  view_->setFont(DesignFont(QStringLiteral("Calibri"), 8.25, false));
  view_->setRtf(kInitialViewDocument);

  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName(QStringLiteral("Pro"));
  progressBar_->setTextVisible(false);
  progressBar_->reset();

  openButton_ = MakeButton(this, "cmdOK", QStringLiteral("Чпок"));
  optionsButton_ = MakeButton(this, "Command3", QStringLiteral("Опции"));
  aboutButton_ = MakeButton(this, "Command2", QStringLiteral("О программе..."));
  quitButton_ = MakeButton(this, "Command1", QStringLiteral("Офф"));

  place(DesignMainWindowGeometry());

  // Tab runs "Чпок", the view, "Офф", "О программе...", "Опции"; the bar takes no focus.
  progressBar_->setFocusPolicy(Qt::NoFocus);
  setTabOrder(openButton_, view_);
  setTabOrder(view_, quitButton_);
  setTabOrder(quitButton_, aboutButton_);
  setTabOrder(aboutButton_, optionsButton_);
  openButton_->setFocus();

  connect(openButton_, &QPushButton::clicked, this, &MainWindow::convertLog);
  connect(optionsButton_, &QPushButton::clicked, this, &MainWindow::showOptions);
  connect(aboutButton_, &QPushButton::clicked, this, &MainWindow::showAbout);
  connect(quitButton_, &QPushButton::clicked, this, &MainWindow::endProgram);

  resize(TwipsToPx(13800), TwipsToPx(8640));
}

MainWindow::~MainWindow() = default;

QString MainWindow::caption() {
  return QStringLiteral("Читалка лога для игры Ravenmoor (%1)").arg(QLatin1String(kProgramVersion));
}

QString MainWindow::openDialogTitle() { return QStringLiteral("Открыть файл Лог RM"); }

QStringList MainWindow::openDialogFilters() {
  // Logs get renamed, so every file can be picked as well.
  return {QStringLiteral("Лог RM (*.doc)"), QStringLiteral("Все файлы (*)")};
}

void MainWindow::convertLog() {
  const QString path = context_.dialogs.openFile
                           ? context_.dialogs.openFile(this, openDialogTitle(), openDialogFilters())
                           : QString();
  if (path.isEmpty()) return;

  WaitCursor wait;
  view_->setText(QString());
  view_->viewport()->repaint();

  BarProgress progress(progressBar_);
  const std::filesystem::path file = PathFromQString(path);
  const std::string shownPath = QDir::toNativeSeparators(path).toStdString();
  {
    // The document can be a hundred megabytes: it lives only until the view has read it.
    LogDocument doc = ConvertLogFile(file, shownPath, *context_.settings, progress);
    progress.finish();
    try {
      view_->setRtf(doc.rtf);
    } catch (const std::bad_alloc&) {
      // The view could not hold the document: say so in its place, as for a log that cannot be read.
      doc.rtf.release();
      const std::string reason = RussianReason(std::make_error_code(std::errc::not_enough_memory));
      view_->setRtf(BuildRtfDocument(shownPath, 0, ReadFailureBody(reason), *context_.settings));
    }
  }
}

void MainWindow::showOptions() {
  if (!options_)
    options_ = new OptionsWindow(*context_.settings, context_.programDir, context_.dialogs.chooseColour);
  ShowAndRaise(options_);
}

void MainWindow::showAbout() {
  if (!about_) about_ = new AboutWindow();
  ShowAndRaise(about_);
}

void MainWindow::endProgram() {
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

MainWindowGeometry MainWindow::controlGeometry() const {
  auto twips = [](const QWidget* w) {
    const QRect r = w->geometry();
    return TwipsRect{PxToTwips(r.x()), PxToTwips(r.y()), PxToTwips(r.width()), PxToTwips(r.height())};
  };
  return {twips(view_),          twips(progressBar_), twips(openButton_),
          twips(optionsButton_), twips(aboutButton_), twips(quitButton_)};
}

void MainWindow::layOut() {
  const QSize outer = frameGeometry().size();
  laidOutFor_ = outer;
  const MainWindowLayout layout =
      LayoutMainWindow(PxToTwips(outer.width()), PxToTwips(outer.height()), controlGeometry(), RoundToPixel);
  place(layout.geometry);
}

void MainWindow::place(const MainWindowGeometry& g) {
  view_->setGeometry(PxRect(g.view));
  progressBar_->setGeometry(PxRect(g.progressBar));
  openButton_->setGeometry(PxRect(g.openButton));
  optionsButton_->setGeometry(PxRect(g.optionsButton));
  aboutButton_->setGeometry(PxRect(g.aboutButton));
  quitButton_->setGeometry(PxRect(g.quitButton));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void MainWindow::layOutIfFrameChanged() {
  if (frameGeometry().size() != laidOutFor_) layOut();
}

// The window manager adds its frame after the window was first laid out, and Qt reports the frame
// with no resize event: look again once the pending window-system events are in, and when the
// window is moved or activated.
void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  layOutIfFrameChanged();
  QMetaObject::invokeMethod(this, &MainWindow::layOutIfFrameChanged, Qt::QueuedConnection);
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) layOutIfFrameChanged();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The frame is known only once the window is shown; lay out with the real outer size.
  layOut();
  QMetaObject::invokeMethod(this, &MainWindow::layOutIfFrameChanged, Qt::QueuedConnection);
}

}  // namespace ravenlog
