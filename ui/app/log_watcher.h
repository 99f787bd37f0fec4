#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "load/log_load.h"
#include "load/log_tail.h"

namespace ravenlog {

// Follows the log the window shows while the game writes it: looks when the file system reports
// a change and, since some file systems and network shares report none, every kPollMs as well;
// reads only what was appended since the last look.
class LogWatcher : public QObject {
  Q_OBJECT

 public:
  static constexpr int kPollMs = 500;
  // Changes that come in quick succession (a line at a time) are taken together after this; with
  // the time a look takes it stays within half a second.
  static constexpr int kSettleMs = 400;
  // Read per look at most, so that a burst never holds the window long; the rest comes next.
  static constexpr std::size_t kMaxReadBytes = std::size_t{1} << 20;

  explicit LogWatcher(QObject* parent = nullptr);

  // The log the window now shows and where it was read to; watching goes on only while active.
  void follow(const QString& path, LogTail tail);
  // Forgets the log (another is being read).
  void forget();
  void setActive(bool active);
  bool active() const { return active_; }

  // Reads what was appended since the last look; the timers call it, and tests.
  void check();

  // After appended(): what to do to the shown document.
  LogTail::Change takeChange();
  const std::optional<LogTail>& tail() const { return tail_; }

 signals:
  // New complete lines, a new count, or an unfinished line taken over.
  void appended();
  // The file shrank, was replaced, or needs the whole-file conversion (a format failure in the
  // new part): it is to be read again from its beginning.
  void restartNeeded();

 private:
  void watch();
  void soon(int ms);

  QString path_;
  std::optional<LogTail> tail_;
  bool active_ = false;
  QFileSystemWatcher watcher_;
  QTimer poll_;
  QTimer settle_;
  std::optional<LogTail::Change> change_;
};

}  // namespace ravenlog
