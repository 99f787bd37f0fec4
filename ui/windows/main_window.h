#pragma once

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <memory>
#include <optional>

#include "rtf/document.h"
#include "ui/app/dialogs.h"
#include "ui/windows/main_window_layout.h"

class QAction;
class QMenu;
class QMimeData;
class QProgressBar;
class QPushButton;
class QSplitter;
class QShortcut;

namespace ravenlog {

class AboutWindow;
class FindBar;
class MatchListView;
class ShownLog;
class LogLoader;
class LogWatcher;
class OptionsWindow;
class RichTextView;

// The main window: the log view, the progress bar and the four buttons.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // The window deletes itself when closed.
  explicit MainWindow(ProgramContext context, QWidget* parent = nullptr);
  ~MainWindow() override;

  // "Чпок" and Ctrl+O: asks for a log, starting in the folder of the last one, and opens it; during
  // a run it cancels the run instead.
  void convertLog();
  // Converts and reads the log on a worker thread, the bar following; the first screen shows as
  // soon as it is read, the whole document when it is. The document shown stays until then, and
  // comes back when the run is cancelled. A run still going is cancelled first. Every way of
  // opening a log (the dialog, the command line, a drop, the recent list, a reload) comes here.
  void openLog(const QString& path);
  // F5 and "Обновить": the current log again with the current settings, the paragraph at the
  // view's top kept there where it still exists; during a run it cancels the run instead.
  // Nothing happens before a log was opened.
  void reloadLog();
  // The log opened last, empty before the first.
  QString currentLog() const;
  // Stops a run ("Чпок", F5 or Escape during one); the document shown before it stays.
  void cancelLoad();
  bool loading() const;
  // "Следить за файлом" (Ctrl+T): new lines of the log show as the game writes them.
  QAction* followAction() const { return followAction_; }
  LogLoader* loader() const;
  LogWatcher* watcher() const;
  // "Опции" and "О программе...": create the window when it is not open, else bring it to the front.
  void showOptions();
  void showAbout();
  // "Офф": closes every window of the program and leaves the event loop.
  void endProgram();
  // "Найти..." (Ctrl+F, and in the view's menu): opens the find bar under the view.
  void openFindBar();

  // The window's title: the program's name and version. The splash window shows it as well.
  static QString caption();

  // The dialog's title and its filters, "*.doc" first.
  static QString openDialogTitle();
  static QStringList openDialogFilters();

  // The view's context menu: the view's own entries, "Обновить" and the "Недавние файлы" submenu
  // (most recent first, files that are gone disabled). The caller owns it.
  std::unique_ptr<QMenu> createViewMenu();

  // The first local file among dropped URLs, empty when there is none.
  static QString DroppedLog(const QMimeData* data);

 signals:
  // The document of the log being opened is in the view.
  void logShown();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  static QSize MinimumClientPx();
  MainWindowGeometry controlGeometry() const;
  void layOut();
  void place(const MainWindowGeometry& geometry);
  // What is remembered of a log being opened.
  void noteOpened(const QString& path);
  // A change in the options window: the shown log again with the new settings, even during a run.
  void applySettings();
  void makeFindBar();
  void showMatchPane(bool shown);
  // The view, or while the pane of matching lines shows, the splitter that holds both.
  QWidget* viewArea() const;
  void setFollowing(bool on);

  ProgramContext context_;
  RichTextView* view_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QPushButton* openButton_ = nullptr;     // "Чпок"
  QPushButton* optionsButton_ = nullptr;  // "Опции"
  QPushButton* aboutButton_ = nullptr;    // "О программе..."
  QPushButton* quitButton_ = nullptr;     // "Офф"
  QAction* findAction_ = nullptr;
  FindBar* findBar_ = nullptr;          // made when first opened
  MatchListView* matchList_ = nullptr;  // likewise
  QSplitter* splitter_ = nullptr;       // made when the pane first shows
  QPointer<OptionsWindow> options_;
  QPointer<AboutWindow> about_;
  QAction* openAction_ = nullptr;    // Ctrl+O
  QAction* reloadAction_ = nullptr;  // F5, "Обновить"
  ShownLog* shownLog_ = nullptr;     // reading and following the log shown
  QAction* followAction_ = nullptr;
  QShortcut* cancelShortcut_ = nullptr;  // Escape, during a run
};

}  // namespace ravenlog
