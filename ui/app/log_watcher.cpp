#include "ui/app/log_watcher.h"

#include <QFile>
#include <algorithm>
#include <filesystem>
#include <new>
#include <utility>

#include "common/byte_buffer.h"
#include "common/file_read.h"
#include "ui/widgets/file_paths.h"

namespace ravenlog {

LogWatcher::LogWatcher(QObject* parent) : QObject(parent) {
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &LogWatcher::check);
  settle_.setSingleShot(true);
  connect(&settle_, &QTimer::timeout, this, &LogWatcher::check);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
    // A game writes line by line: one event is enough until the next look, which watches again.
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    soon(kSettleMs);
  });
}

void LogWatcher::follow(const QString& path, LogTail tail) {
  forget();
  path_ = path;
  tail_.emplace(std::move(tail));
  watch();
}

void LogWatcher::forget() {
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  poll_.stop();
  settle_.stop();
  tail_.reset();
  change_.reset();
  path_.clear();
}

void LogWatcher::setActive(bool active) {
  active_ = active;
  watch();
  // What came while nobody looked.
  if (active_) soon(0);
}

void LogWatcher::watch() {
  const bool on = active_ && tail_.has_value();
  if (!on) {
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    poll_.stop();
    settle_.stop();
    return;
  }
  // A file replaced under its name drops out of the watcher; it is added again at each look.
  if (!watcher_.files().contains(path_)) watcher_.addPath(path_);
  if (!poll_.isActive()) poll_.start();
}

void LogWatcher::soon(int ms) {
  if (!settle_.isActive()) settle_.start(ms);
}

void LogWatcher::check() {
  if (!active_ || !tail_) return;
  watch();
  poll_.start();  // the poll is for when nothing else looks: counted from this look
  InputFile file;
  if (file.open(PathFromQString(path_))) return;  // gone for now
  if (!(file.id() == tail_->file()) || file.size() < tail_->offset()) {
    forget();
    emit restartNeeded();
    return;
  }
  if (file.size() == tail_->offset()) return;
  const auto length =
      static_cast<std::size_t>(std::min<std::uint64_t>(file.size() - tail_->offset(), kMaxReadBytes));
  ByteBuffer bytes;
  std::size_t got = 0;
  try {
    bytes.resizeUninitialized(length);
    if (file.readAt(tail_->offset(), bytes.data(), length, got)) return;  // tried again at the next look
  } catch (const std::bad_alloc&) {
    return;
  }
  LogTail::Change change = tail_->take(std::string_view(bytes.data(), got));
  if (change.reload) {
    forget();
    emit restartNeeded();
    return;
  }
  if (tail_->offset() < file.size()) soon(0);  // more than one look's worth
  if (change.empty()) return;
  change_ = std::move(change);
  emit appended();
}

LogTail::Change LogWatcher::takeChange() {
  LogTail::Change change = change_ ? std::move(*change_) : LogTail::Change{};
  change_.reset();
  return change;
}

}  // namespace ravenlog
