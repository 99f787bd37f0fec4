#pragma once

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <optional>

#include "rtf/document.h"
#include "ui/windows/dialogs.h"
#include "ui/windows/main_window_layout.h"

class QAction;
class QProgressBar;
class QPushButton;
class QShortcut;

namespace ravenlog {

class AboutWindow;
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

  // "Чпок": asks for a log and opens it; during a run it cancels the run instead.
  void convertLog();
  // Converts and reads the log on a worker thread, the bar following; the first screen shows as
  // soon as it is read, the whole document when it is. The document shown stays until then, and
  // comes back when the run is cancelled. A run still going is cancelled first.
  void openLog(const QString& path);
  // The current log again, the paragraph at the view's top kept there where it still exists;
  // during a run it cancels the run instead.
  void reloadLog();
  // Stops a run ("Чпок", F5 or Escape during one); the document shown before it stays.
  void cancelLoad();
  bool loading() const;
  // "Следить за файлом" (Ctrl+T): new lines of the log show as the game writes them.
  QAction* followAction() const { return followAction_; }
  LogLoader* loader() const { return loader_; }
  LogWatcher* watcher() const { return watcher_; }
  // "Опции" and "О программе...": create the window when it is not open, else bring it to the front.
  void showOptions();
  void showAbout();
  // "Офф": closes every window of the program and leaves the event loop.
  void endProgram();

  // The window's title: the program's name and version. The splash window shows it as well.
  static QString caption();

  // The dialog's title and its filters, "*.doc" first.
  static QString openDialogTitle();
  static QStringList openDialogFilters();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  MainWindowGeometry controlGeometry() const;
  void layOut();
  void place(const MainWindowGeometry& geometry);
  void layOutIfFrameChanged();
  void showFirstScreen();
  void finishLoad();
  void applyAppended();
  void setFollowing(bool on);
  void endBusy();

  ProgramContext context_;
  RichTextView* view_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QPushButton* openButton_ = nullptr;     // "Чпок"
  QPushButton* optionsButton_ = nullptr;  // "Опции"
  QPushButton* aboutButton_ = nullptr;    // "О программе..."
  QPushButton* quitButton_ = nullptr;     // "Офф"
  QPointer<OptionsWindow> options_;
  QPointer<AboutWindow> about_;
  QSize laidOutFor_;  // the outer size of the last layout
  LogLoader* loader_ = nullptr;
  LogWatcher* watcher_ = nullptr;
  QAction* followAction_ = nullptr;
  QShortcut* cancelShortcut_ = nullptr;       // Escape, during a run
  QString logPath_;                           // of the log shown or being read
  std::optional<rtf::Document> shownBefore_;  // while a run's first screen shows
  std::optional<std::size_t> keepParagraph_;  // the top paragraph a reload keeps
  int barMaximumBefore_ = 0;
  int barValueBefore_ = 0;
  bool busy_ = false;
};

}  // namespace ravenlog
