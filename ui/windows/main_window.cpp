/*
 * Builds the main window, keeps its controls laid out as it resizes, and hands the reading of logs
 * to ShownLog. Paths from the file dialog, a drop or the recent list all go through openLog();
 * ShownLog's signals then enable reloading, remember the path and switch the Escape shortcut.
 * Layout is a loop through the widgets themselves: their pixel rectangles are read back as twips,
 * a new layout is computed from them, and place() writes it out again. The remembered state is
 * optional, so each use of it is guarded and has a plain fallback.
 */
#include "ui/windows/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QUrl>
#include <cmath>
#include <new>
#include <string>

#include "conversion/rtf_document.h"
#include "ravenlog/version.h"
#include "ui/app/log_loader.h"
#include "ui/app/log_watcher.h"
#include "ui/app/remembered_state.h"
#include "ui/view/rich_text_view.h"
#include "ui/widgets/design_layout.h"
#include "ui/widgets/file_paths.h"
#include "ui/widgets/qt_colours.h"
#include "ui/widgets/window_placement.h"
#include "ui/windows/about_window.h"
#include "ui/windows/find_bar.h"
#include "ui/windows/options_window.h"
#include "ui/windows/shown_log.h"

namespace ravenlog {
namespace {

// The parent owns the button and deletes it. The name is read as Latin-1, so it must stay plain
// ASCII, while the caption may be Cyrillic.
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
  // Qt deletes the window after an accepted close, so it has to be created with new, and a plain
  // pointer to it dangles from then on.
  setAttribute(Qt::WA_DeleteOnClose);
  setAcceptDrops(true);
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

  // layOut() computes each layout from the controls' current rectangles, so they need real ones
  // before the first resize event arrives.
  place(DesignMainWindowGeometry());

  // Tab runs "Чпок", the view, "Офф", "О программе...", "Опции"; the bar takes no focus.
  progressBar_->setFocusPolicy(Qt::NoFocus);
  // Each call puts its second widget right after its first, so the calls must follow the chain
  // from its start; in another order a later call could pull apart a pair already set.
  setTabOrder(openButton_, view_);
  setTabOrder(view_, quitButton_);
  setTabOrder(quitButton_, aboutButton_);
  setTabOrder(aboutButton_, optionsButton_);
  openButton_->setFocus();

  connect(openButton_, &QPushButton::clicked, this, &MainWindow::convertLog);
  connect(optionsButton_, &QPushButton::clicked, this, &MainWindow::showOptions);
  connect(aboutButton_, &QPushButton::clicked, this, &MainWindow::showAbout);
  connect(quitButton_, &QPushButton::clicked, this, &MainWindow::endProgram);

  // Window-wide, so that they work wherever the focus is.
  openAction_ = new QAction(this);
  openAction_->setShortcut(QKeySequence::Open);
  connect(openAction_, &QAction::triggered, this, &MainWindow::convertLog);
  // A shortcut fires only when its action belongs to a widget, and this action is in no menu that
  // would show it.
  addAction(openAction_);
  reloadAction_ = new QAction(QStringLiteral("Обновить"), this);
  reloadAction_->setShortcut(QKeySequence(Qt::Key_F5));
  // Disabled until noteOpened() runs. The menu entry is this same action, so the key and the entry
  // become available together.
  reloadAction_->setEnabled(false);
  connect(reloadAction_, &QAction::triggered, this, &MainWindow::reloadLog);
  addAction(reloadAction_);

  findAction_ = new QAction(QStringLiteral("Найти..."), this);
  findAction_->setShortcut(QKeySequence::Find);
  findAction_->setShortcutContext(Qt::WindowShortcut);
  connect(findAction_, &QAction::triggered, this, &MainWindow::openFindBar);
  addAction(findAction_);

  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The menu lives until exec() returns and is then destroyed with its submenu. The position is
    // mapped from the viewport because a scroll area reports context menu positions in viewport
    // coordinates.
    const std::unique_ptr<QMenu> menu = createViewMenu();
    menu->exec(view_->viewport()->mapToGlobal(pos));
  });

  setMinimumSize(MinimumClientPx());
  const QByteArray geometry = context_.remembered ? context_.remembered->windowGeometry() : QByteArray();
  // Nothing saved, or saved bytes that Qt rejects, both lead to the default size and a centred
  // window.
  if (geometry.isEmpty() || !restoreGeometry(geometry)) {
    resize(TwipsToPx(13800), TwipsToPx(8640));
    CentreOnFirstShow(this);
  }

  shownLog_ = new ShownLog(context_, view_, progressBar_, this);
  connect(shownLog_, &ShownLog::opening, this, &MainWindow::noteOpened);
  connect(shownLog_, &ShownLog::shown, this, &MainWindow::logShown);
  // Only during a run, so that Escape stays free for anything else the window does with it.
  cancelShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  cancelShortcut_->setEnabled(false);
  connect(cancelShortcut_, &QShortcut::activated, this, &MainWindow::cancelLoad);
  connect(shownLog_, &ShownLog::busyChanged, cancelShortcut_, &QShortcut::setEnabled);

  followAction_ = new QAction(QStringLiteral("Следить за файлом"), this);
  followAction_->setCheckable(true);
  followAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  addAction(followAction_);
  view_->addContextMenuAction(followAction_);
  view_->addContextMenuAction(findAction_);
  // Set before toggled is connected, so restoring the choice does not write it back to the
  // remembered state. That is also why ShownLog has to be told by hand on the next line.
  followAction_->setChecked(context_.remembered && context_.remembered->followFile());
  shownLog_->setFollowing(followAction_->isChecked());
  connect(followAction_, &QAction::toggled, this, &MainWindow::setFollowing);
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
  // The button has two roles: during a run it cancels and returns, so no file dialog opens over a
  // running load.
  if (loading()) {
    cancelLoad();
    return;
  }
  const QString startFolder = context_.remembered ? context_.remembered->lastFolder() : QString();
  const QString path = context_.dialogs.openFile
                           ? context_.dialogs.openFile(this, openDialogTitle(), openDialogFilters(), startFolder)
                           : QString();
  openLog(path);
}

void MainWindow::openLog(const QString& path) { shownLog_->open(path); }

void MainWindow::noteOpened(const QString& path) {
  reloadAction_->setEnabled(true);
  if (context_.remembered) context_.remembered->noteOpened(path);
}

void MainWindow::reloadLog() { shownLog_->reload(); }

void MainWindow::applySettings() { shownLog_->applySettings(); }

QString MainWindow::currentLog() const { return shownLog_->path(); }

void MainWindow::cancelLoad() { shownLog_->cancel(); }

bool MainWindow::loading() const { return shownLog_->loading(); }

LogLoader* MainWindow::loader() const { return shownLog_->loader(); }

LogWatcher* MainWindow::watcher() const { return shownLog_->watcher(); }

void MainWindow::setFollowing(bool on) {
  if (context_.remembered) context_.remembered->setFollowFile(on);
  shownLog_->setFollowing(on);
}

// Built anew for each request, so the recent list and the check for missing files are up to date.
// The reload action belongs to the window and survives the menu.
std::unique_ptr<QMenu> MainWindow::createViewMenu() {
  std::unique_ptr<QMenu> menu = view_->createContextMenu();
  menu->addSeparator();
  menu->addAction(reloadAction_);
  QMenu* recent = menu->addMenu(QStringLiteral("Недавние файлы"));
  const QStringList files = context_.remembered ? context_.remembered->recentFiles() : QStringList();
  for (const QString& file : files) {
    // Only the shown text is altered: "R&D.doc" becomes "R&&D.doc", which the menu draws as
    // "R&D.doc". The action's data and the lambda keep the real path.
    QString text = QDir::toNativeSeparators(file);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));  // no mnemonic
    QAction* action = recent->addAction(text);
    action->setData(file);
    action->setEnabled(QFileInfo::exists(file));
    // After the menu has closed, not inside its event loop.
    connect(action, &QAction::triggered, this, [this, file] {
      // The path is captured by value because the menu and its actions are gone when the queued
      // call runs. With the window as context, Qt drops the call if the window is destroyed first.
      QMetaObject::invokeMethod(
          this, [this, file] { openLog(file); }, Qt::QueuedConnection);
    });
  }
  recent->setEnabled(!files.isEmpty());
  return menu;
}

// Null data or data without URLs gives an empty string. Other URLs are skipped, so a web address
// followed by two local files yields the first of those files; the second is ignored.
QString MainWindow::DroppedLog(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Without acceptance here Qt sends no drop to the window, so drags that hold no local file are
  // turned away at the edge.
  if (!DroppedLog(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppedLog(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  // Taken out now, since the mime data belongs to the drag and must not be read from the queued
  // call.
  const QString path = DroppedLog(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  // The source of the drag waits for the drop's end; convert after it.
  QMetaObject::invokeMethod(
      this, [this, path] { openLog(path); }, Qt::QueuedConnection);
}

void MainWindow::showOptions() {
  // The QPointer turns null when the window is destroyed, so the next call makes a new one; until
  // then the same window is raised. It is given no parent, which is why closeEvent() closes it.
  // The settings pointer is dereferenced here and must not be null.
  if (!options_) {
    options_ = new OptionsWindow(*context_.settings, context_.programDir, context_.dialogs.chooseColour);
    CentreOnFirstShow(options_, this);
    connect(options_, &OptionsWindow::settingsChanged, this, &MainWindow::applySettings);
  }
  ShowAndRaise(options_);
}

void MainWindow::showAbout() {
  if (!about_) about_ = new AboutWindow(this);
  ShowAndRaise(about_);
}

void MainWindow::endProgram() {
  // Closing comes first because closeEvent() stores the geometry. Deletion may follow the close,
  // and the remaining call is static, so it touches no member.
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

// Whole pixels that hold the minimum client area in twips.
QSize MainWindow::MinimumClientPx() {
  // Rounded up, since rounding down would fall short of the minimum: at 15 twips a pixel, 1000
  // twips are 66.7 pixels and give 67.
  const TwipsSize minimum = MainWindowMinimumClientSize();
  return {static_cast<int>(std::ceil(minimum.width / kTwipsPerPixel)),
          static_cast<int>(std::ceil(minimum.height / kTwipsPerPixel))};
}

MainWindowGeometry MainWindow::controlGeometry() const {
  // Reads back what place() last set, in the member order of MainWindowGeometry. The view's entry
  // is the splitter's rectangle while the pane of matches shows.
  auto twips = [](const QWidget* w) {
    const QRect r = w->geometry();
    return TwipsRect{PxToTwips(r.x()), PxToTwips(r.y()), PxToTwips(r.width()), PxToTwips(r.height())};
  };
  return {twips(viewArea()),     twips(progressBar_), twips(openButton_),
          twips(optionsButton_), twips(aboutButton_), twips(quitButton_)};
}

void MainWindow::layOut() {
  // The client area, whatever frame the window manager adds or leaves out. Made smaller than the
  // minimum all the same (by a window manager that ignores it, or with none), the window cuts the
  // controls off at its edges rather than lay them over each other.
  QSize client = size().expandedTo(MinimumClientPx());
  // Captures client by reference, so the second call sees the height added for the find bar.
  // Nothing is placed between the two calls, so both start from the same control rectangles.
  const auto layoutFor = [&](float findBarHeight) {
    return LayoutMainWindowClient(PxToTwips(client.width()), PxToTwips(client.height()), controlGeometry(),
                                  RoundToPixel, findBarHeight);
  };
  MainWindowLayout layout = layoutFor(0.0f);
  float findBarHeight = 0.0f;
  if (findBar_ && findBar_->isOpen()) {
    // The bar is as wide as the view; at that width it needs one row or two. Its height comes out
    // of the view's, which never gets smaller than at the minimum size for it.
    const int barPx = findBar_->heightForWidth(TwipsToPx(layout.geometry.view.width));
    findBarHeight = PxToTwips(barPx);
    // With a minimum of 600 by 400 and a bar of 30, a client area of 700 by 410 is laid out as 700
    // by 430. Only the height can grow here, so the width the bar was measured for still holds.
    client = client.expandedTo(MinimumClientPx() + QSize(0, barPx));
    layout = layoutFor(findBarHeight);
  }
  place(layout.geometry);
  // A height above zero also means that findBar_ exists and is open.
  if (findBarHeight > 0) findBar_->setGeometry(PxRect(layout.findBar));
}

void MainWindow::place(const MainWindowGeometry& g) {
  viewArea()->setGeometry(PxRect(g.view));
  progressBar_->setGeometry(PxRect(g.progressBar));
  openButton_->setGeometry(PxRect(g.openButton));
  optionsButton_->setGeometry(PxRect(g.optionsButton));
  aboutButton_->setGeometry(PxRect(g.aboutButton));
  quitButton_->setGeometry(PxRect(g.quitButton));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // size() already holds the new size when this event arrives, so layOut() needs nothing from the
  // event.
  layOut();
}

// However the window is closed, the program ends with it, as by "Офф".
void MainWindow::closeEvent(QCloseEvent* event) {
  // Saved while the window is still open, before the other windows and then this one close.
  if (context_.remembered) context_.remembered->setWindowGeometry(saveGeometry());
  if (options_) options_->close();
  if (about_) about_->close();
  QWidget::closeEvent(event);
  QCoreApplication::quit();
}

}  // namespace ravenlog
