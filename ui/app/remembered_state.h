#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

namespace ravenlog {

// What the program remembers between runs besides the colours: the folder of the last log, the
// recent logs, the main window's geometry, whether a log is followed. One INI file per user, apart
// from "color.ini", whose format stays the program's own.
class RememberedState {
 public:
  static constexpr int kRecentLimit = 10;

  // Reads and writes the INI file at iniPath (created with the first change).
  explicit RememberedState(const QString& iniPath);
  ~RememberedState();
  RememberedState(const RememberedState&) = delete;
  RememberedState& operator=(const RememberedState&) = delete;

  // The file in the user's configuration folder; the application's names must be set first.
  static QString DefaultPath();

  // A log was opened: its folder becomes the last folder, the log the first of the recent ones.
  void noteOpened(const QString& path);
  QString lastFolder() const;
  // Absolute paths, the most recent first, at most kRecentLimit.
  QStringList recentFiles() const;

  // As QWidget::saveGeometry gives it; empty when nothing was saved.
  QByteArray windowGeometry() const;
  void setWindowGeometry(const QByteArray& geometry);

  bool followFile() const;
  void setFollowFile(bool follow);

  // Writes what changed to the file now (it is written on destruction anyway).
  void sync();

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace ravenlog
