#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <optional>

#include "rtf/document.h"
#include "ui/app/dialogs.h"

class QProgressBar;

namespace ravenlog {

class LogLoader;
class LogWatcher;
class RichTextView;

// The log the main window shows: reading it on a worker thread into the view, the bar following,
// and following it while the game writes. Owns the loader and the watcher; the window owns the
// view and the bar and gives them here.
class ShownLog : public QObject {
  Q_OBJECT

 public:
  ShownLog(ProgramContext& context, RichTextView* view, QProgressBar* bar, QObject* parent = nullptr);
  ~ShownLog() override;

  // Reads the log into the view: the first screen as soon as it is read, the whole document when
  // it is; the document shown stays until then, and comes back when the run is cancelled. A run
  // still going is cancelled first. Nothing happens for an empty path.
  void open(const QString& path);
  // The current log again with the current settings, the paragraph at the view's top kept there;
  // during a run it cancels the run instead. Nothing happens before a log was opened.
  void reload();
  // The settings changed: the shown log again with them, even during a run (which starts over,
  // keeping the paragraph a reload was to keep).
  void applySettings();
  // Stops a run; the document shown before it stays.
  void cancel();
  bool loading() const;
  // The log opened last, empty before the first.
  QString path() const { return path_; }
  // Follows the shown log (new lines show as the game writes them), or stops.
  void setFollowing(bool on);

  LogLoader* loader() const { return loader_; }
  LogWatcher* watcher() const { return watcher_; }

 signals:
  // A log is being opened (the window remembers it and offers a reload).
  void opening(const QString& path);
  // A run began (true) or ended (false): Escape may cancel it while it runs.
  void busyChanged(bool busy);
  // The document of the log being opened is in the view.
  void shown();

 private:
  void showFirstScreen();
  void finish();
  void applyAppended();
  void endBusy();

  ProgramContext& context_;
  RichTextView* view_;
  QProgressBar* bar_;
  LogLoader* loader_ = nullptr;
  LogWatcher* watcher_ = nullptr;
  QString path_;                              // of the log shown or being read
  std::optional<rtf::Document> shownBefore_;  // while a run's first screen shows
  std::optional<std::size_t> keepParagraph_;  // the top paragraph a reload keeps
  int barMaximumBefore_ = 0;
  int barValueBefore_ = 0;
  bool busy_ = false;
};

}  // namespace ravenlog
