#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "rtf/document.h"
#include "search/matcher.h"
#include "ui/view/found_matches.h"

namespace ravenlog {

// One search at a time over a document, on a worker thread: the first match from a place on
// (wrapping at the end), then every match. A new search supersedes the one before, and what a
// superseded or cancelled search finds is never reported. The worker reads the document only
// until stop() returns or the next search starts, so its owner may let it go after stop().
class FindSession : public QObject {
  Q_OBJECT

 public:
  explicit FindSession(QObject* parent = nullptr);
  ~FindSession() override;

  // Starts searching document for pattern (UTF-8) from `from`; the search before is cancelled.
  void start(const rtf::Document& document, rtf::TextPos from, std::string pattern, search::FindOptions options);
  // Cancels the search without waiting for the worker.
  void cancel();
  // Cancels the search and waits until the worker has let the document go.
  void stop();
  // True from start() until the search has reported every match or failed; false once cancelled.
  bool running() const { return running_; }
  // True while the worker thread is at a search (its reports may be queued after it is done).
  bool workerBusy() const { return pool_.activeThreadCount() > 0; }

 signals:
  // The first match from the place on, before the others are counted.
  void firstFound(search::Match first);
  // Every match, in document order (none when nothing matched); the search is over.
  void allFound(std::shared_ptr<const view::FoundMatches> matches);
  // The expression is invalid (inExpression, with the engine's reason) or memory ran out.
  void failed(QString reason, bool inExpression);

 private:
  struct Job {
    std::shared_ptr<std::atomic<bool>> cancel;
    const rtf::Document* document;
    rtf::TextPos from;
    search::FindOptions options;
    std::uint64_t generation;
    std::string pattern;
  };

  // On the worker thread: reads only the job and the document, and hands everything back queued.
  void run(const Job& job);
  void deliverFirst(std::uint64_t generation, search::Match first);
  void deliverAll(std::uint64_t generation, std::shared_ptr<const view::FoundMatches> matches);
  void deliverFailure(std::uint64_t generation, const QString& reason, bool inExpression);

  QThreadPool pool_;  // one worker: a superseded search ends before the next begins
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::uint64_t generation_ = 0;  // of the latest search started or cancelled
  bool running_ = false;
};

}  // namespace ravenlog
