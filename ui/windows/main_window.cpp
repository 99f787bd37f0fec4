#include "ui/windows/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMoveEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QShortcut>
#include <string>

#include "conversion/rtf_document.h"
#include "ravenlog/version.h"
#include "settings/options_window.h"
#include "ui/view/rich_text_view.h"
#include "ui/widgets/window_kit.h"
#include "ui/windows/about_window.h"
#include "ui/windows/log_loader.h"
#include "ui/windows/log_watcher.h"

namespace ravenlog {
namespace {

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

  loader_ = new LogLoader(this);
  connect(loader_, &LogLoader::maximumChanged, progressBar_,
          [this](int maximum) { progressBar_->setRange(0, maximum); });
  connect(loader_, &LogLoader::valueChanged, progressBar_, &QProgressBar::setValue);
  connect(loader_, &LogLoader::firstScreenReady, this, &MainWindow::showFirstScreen);
  connect(loader_, &LogLoader::finished, this, &MainWindow::finishLoad);
  // Only during a run, so that Escape stays free for anything else the window does with it.
  cancelShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  cancelShortcut_->setEnabled(false);
  connect(cancelShortcut_, &QShortcut::activated, this, &MainWindow::cancelLoad);

  watcher_ = new LogWatcher(this);
  connect(watcher_, &LogWatcher::appended, this, &MainWindow::applyAppended);
  connect(watcher_, &LogWatcher::restartNeeded, this, &MainWindow::reloadLog);
  followAction_ = new QAction(QStringLiteral("Следить за файлом"), this);
  followAction_->setCheckable(true);
  followAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  addAction(followAction_);
  view_->addContextMenuAction(followAction_);
  followAction_->setChecked(QSettings().value(QStringLiteral("follow"), false).toBool());
  watcher_->setActive(followAction_->isChecked());
  connect(followAction_, &QAction::toggled, this, &MainWindow::setFollowing);
}

MainWindow::~MainWindow() { endBusy(); }

QString MainWindow::caption() {
  return QStringLiteral("Читалка лога для игры Ravenmoor (%1)").arg(QLatin1String(kProgramVersion));
}

QString MainWindow::openDialogTitle() { return QStringLiteral("Открыть файл Лог RM"); }

QStringList MainWindow::openDialogFilters() {
  // Logs get renamed, so every file can be picked as well.
  return {QStringLiteral("Лог RM (*.doc)"), QStringLiteral("Все файлы (*)")};
}

void MainWindow::convertLog() {
  if (loading()) {
    cancelLoad();
    return;
  }
  const QString path = context_.dialogs.openFile
                           ? context_.dialogs.openFile(this, openDialogTitle(), openDialogFilters())
                           : QString();
  openLog(path);
}

void MainWindow::openLog(const QString& path) {
  if (path.isEmpty()) return;
  if (!loading()) {
    barMaximumBefore_ = progressBar_->maximum();
    barValueBefore_ = progressBar_->value();
  }
  keepParagraph_.reset();
  watcher_->forget();
  logPath_ = path;
  if (!busy_) QGuiApplication::setOverrideCursor(Qt::BusyCursor);  // busy, yet taking clicks
  busy_ = true;
  cancelShortcut_->setEnabled(true);
  loader_->start(path, QDir::toNativeSeparators(path).toStdString(), *context_.settings);
}

void MainWindow::reloadLog() {
  if (loading()) {
    cancelLoad();
    return;
  }
  if (logPath_.isEmpty()) return;
  const std::size_t top = view_->firstVisibleParagraph();
  openLog(logPath_);
  keepParagraph_ = top;
}

void MainWindow::cancelLoad() {
  if (!loading()) return;
  loader_->cancel();
  if (shownBefore_) {
    view_->setDocument(std::move(*shownBefore_));
    shownBefore_.reset();
  }
  progressBar_->setRange(0, barMaximumBefore_);
  progressBar_->setValue(barValueBefore_);
  endBusy();
}

bool MainWindow::loading() const { return loader_->running(); }

void MainWindow::endBusy() {
  if (busy_) QGuiApplication::restoreOverrideCursor();
  busy_ = false;
  cancelShortcut_->setEnabled(false);
}

void MainWindow::showFirstScreen() {
  rtf::Document first = loader_->takeFirstScreen();
  // Read again, the log stays where the reader is until the whole of it is there.
  if (keepParagraph_) return;
  if (shownBefore_)
    view_->setDocument(std::move(first));
  else
    shownBefore_ = view_->exchangeDocument(std::move(first));
}

void MainWindow::finishLoad() {
  LoadedLog loaded = loader_->takeResult();
  // Where the reader has scrolled the first screen to, or the paragraph a reload keeps.
  std::optional<std::size_t> top = keepParagraph_;
  if (shownBefore_) top = view_->firstVisibleParagraph();
  LogTail tail(loaded, QDir::toNativeSeparators(logPath_).toStdString(), *context_.settings);
  loader_->dispose(view_->exchangeDocument(std::move(loaded.document)));
  if (shownBefore_) loader_->dispose(std::move(*shownBefore_));
  shownBefore_.reset();
  if (top) view_->scrollToParagraph(*top);
  progressBar_->setRange(0, loader_->maximum());
  progressBar_->setValue(loader_->value());
  endBusy();
  if (!loaded.readFailure) watcher_->follow(logPath_, std::move(tail));
}

void MainWindow::applyAppended() {
  const LogTail::Change change = watcher_->takeChange();
  const std::size_t count = view_->document().paragraphCount();
  view_->replaceParagraphs(count - std::min(change.dropParagraphs, count), count, change.appended, 0,
                           change.appended.paragraphCount());
  if (change.infoLine) view_->replaceParagraphs(0, 1, *change.infoLine, 0, 1);
}

void MainWindow::setFollowing(bool on) {
  QSettings().setValue(QStringLiteral("follow"), on);
  watcher_->setActive(on);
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
