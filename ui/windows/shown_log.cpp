/*
 * Puts a log into the view in two stages, first screen and then whole document, and afterwards
 * adds what the watcher reports. The loader's signals drive showFirstScreen() and finish(), and
 * finish() hands the path and a LogTail to the watcher. While a first screen shows, shownBefore_
 * holds the document it replaced, so cancel() can put it back. open() clears keepParagraph_, so
 * callers that keep a place set it after that call.
 */
#include "ui/windows/shown_log.h"

#include <QDir>
#include <QGuiApplication>
#include <QProgressBar>
#include <algorithm>
#include <string>
#include <utility>

#include "load/log_tail.h"
#include "ui/app/log_loader.h"
#include "ui/app/log_watcher.h"
#include "ui/view/rich_text_view.h"

namespace ravenlog {

ShownLog::ShownLog(ProgramContext& context, RichTextView* view, QProgressBar* bar, QObject* parent)
    : QObject(parent), context_(context), view_(view), bar_(bar) {
  loader_ = new LogLoader(this);
  connect(loader_, &LogLoader::maximumChanged, bar_, [this](int maximum) { bar_->setRange(0, maximum); });
  connect(loader_, &LogLoader::valueChanged, bar_, &QProgressBar::setValue);
  connect(loader_, &LogLoader::firstScreenReady, this, &ShownLog::showFirstScreen);
  connect(loader_, &LogLoader::finished, this, &ShownLog::finish);
  watcher_ = new LogWatcher(this);
  connect(watcher_, &LogWatcher::appended, this, &ShownLog::applyAppended);
  connect(watcher_, &LogWatcher::restartNeeded, this, &ShownLog::reload);
}

ShownLog::~ShownLog() {
  // Quietly: the window is going too.
  if (busy_) QGuiApplication::restoreOverrideCursor();
}

void ShownLog::open(const QString& path) {
  if (path.isEmpty()) return;
  emit opening(path);
  if (!loading()) {
    // Only when no run is going: a second open() during a run would otherwise save that run's
    // half-filled bar as the state cancel() restores.
    barMaximumBefore_ = bar_->maximum();
    barValueBefore_ = bar_->value();
  }
  keepParagraph_.reset();
  watcher_->forget();
  path_ = path;
  if (!busy_) {
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);  // busy, yet taking clicks
    busy_ = true;
    emit busyChanged(true);
  }
  loader_->start(path, QDir::toNativeSeparators(path).toStdString(), *context_.settings);
}

void ShownLog::reload() {
  if (loading()) {
    cancel();
    return;
  }
  if (path_.isEmpty()) return;
  const std::size_t top = view_->firstVisibleParagraph();
  open(path_);
  keepParagraph_ = top;
}

void ShownLog::applySettings() {
  if (path_.isEmpty()) return;
  // During a run the view may hold only a first screen, so the paragraph already set to be kept
  // counts, not the view's position.
  const std::optional<std::size_t> top =
      loading() ? keepParagraph_ : std::optional<std::size_t>(view_->firstVisibleParagraph());
  open(path_);
  keepParagraph_ = top;
}

void ShownLog::cancel() {
  if (!loading()) return;
  loader_->cancel();
  // Empty when no first screen replaced the document; the view then still shows the old one.
  if (shownBefore_) {
    view_->setDocument(std::move(*shownBefore_));
    shownBefore_.reset();
  }
  bar_->setRange(0, barMaximumBefore_);
  bar_->setValue(barValueBefore_);
  endBusy();
}

bool ShownLog::loading() const { return loader_->running(); }

void ShownLog::setFollowing(bool on) { watcher_->setActive(on); }

void ShownLog::endBusy() {
  if (!busy_) return;
  QGuiApplication::restoreOverrideCursor();
  busy_ = false;
  emit busyChanged(false);
}

void ShownLog::showFirstScreen() {
  rtf::Document first = loader_->takeFirstScreen();
  // Read again, the log stays where the reader is until the whole of it is there.
  if (keepParagraph_) return;
  // Already set when a new run began over another's first screen: that screen is replaced, and the
  // older full document stays the one to restore.
  if (shownBefore_)
    view_->setDocument(std::move(first));
  else
    shownBefore_ = view_->exchangeDocument(std::move(first));
}

void ShownLog::finish() {
  LoadedLog loaded = loader_->takeResult();
  // Where the reader has scrolled the first screen to, or the paragraph a reload keeps.
  std::optional<std::size_t> top = keepParagraph_;
  if (shownBefore_) top = view_->firstVisibleParagraph();
  keepParagraph_.reset();
  // Made before the next line moves the document out of loaded.
  LogTail tail(loaded, QDir::toNativeSeparators(path_).toStdString(), *context_.settings);
  loader_->dispose(view_->exchangeDocument(std::move(loaded.document)));
  if (shownBefore_) loader_->dispose(std::move(*shownBefore_));
  shownBefore_.reset();
  if (top) view_->scrollToParagraph(*top);
  bar_->setRange(0, loader_->maximum());
  bar_->setValue(loader_->value());
  endBusy();
  if (!loaded.readFailure) watcher_->follow(path_, std::move(tail));
  emit shown();
}

void ShownLog::applyAppended() {
  const LogTail::Change change = watcher_->takeChange();
  const std::size_t count = view_->document().paragraphCount();
  // With 100 paragraphs and 2 to drop, paragraphs 98 and 99 give way to the appended ones. The min
  // keeps the unsigned subtraction from wrapping below zero.
  view_->replaceParagraphs(count - std::min(change.dropParagraphs, count), count, change.appended, 0,
                           change.appended.paragraphCount());
  if (change.infoLine) view_->replaceParagraphs(0, 1, *change.infoLine, 0, 1);
}

}  // namespace ravenlog
