/*
 * Runs a text search on a one-thread pool and reports through calls queued to this object's
 * thread. start() packs everything the worker needs into a job, run() looks for the nearest match
 * and then for all of them, and the deliver methods turn the results into signals. Two guards drop
 * stale work: the shared flag makes the worker give up early, and the generation number rejects
 * reports already queued when a search was cancelled.
 */
#include "ui/app/find_session.h"

#include <new>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "common/file_errors.h"

namespace ravenlog {

FindSession::FindSession(QObject* parent) : QObject(parent) { pool_.setMaxThreadCount(1); }

FindSession::~FindSession() { stop(); }

void FindSession::start(const rtf::Document& document, rtf::TextPos from, std::string pattern,
                        search::FindOptions options) {
  cancel();
  running_ = true;
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  // Job and session share the flag, so it stays alive for an old job after cancel_ has moved on to
  // the next search.
  cancel_ = cancel;
  Job job{.cancel = std::move(cancel),
          .document = &document,
          .from = from,
          .options = options,
          .generation = generation_,
          .pattern = std::move(pattern)};
  pool_.start([this, job = std::move(job)] {
    try {
      run(job);
    } catch (const std::bad_alloc&) {
      // Too many matches for the memory left: say so, as a log that does not fit is told.
      const QString reason =
          QString::fromStdString(RussianReason(std::make_error_code(std::errc::not_enough_memory)));
      QMetaObject::invokeMethod(
          this, [this, generation = job.generation, reason] { deliverFailure(generation, reason, false); },
          Qt::QueuedConnection);
    }
  });
}

void FindSession::cancel() {
  if (cancel_) cancel_->store(true);
  // The worker may have queued a report before it saw the flag; the new number makes that report
  // stale.
  ++generation_;
  running_ = false;
}

void FindSession::stop() {
  // cancel() alone does not wait, and the worker reads the document through a plain pointer, so
  // the document must live until waitForDone() returns.
  cancel();
  pool_.waitForDone();
}

void FindSession::run(const Job& job) {
  search::CompileResult compiled = search::CompileMatcher(job.pattern, job.options);
  if (!compiled.matcher) {
    const QString reason = QString::fromStdString(compiled.error);
    QMetaObject::invokeMethod(
        this, [this, generation = job.generation, reason] { deliverFailure(generation, reason, true); },
        Qt::QueuedConnection);
    return;
  }
  const search::Matcher& matcher = *compiled.matcher;
  // The first match shows before the others are counted: on a long log that is most of the
  // time the reader waits. The search for it stops at the first match of each thread's share.
  std::optional<search::Match> first;
  std::vector<search::Match> found;
  if (job.from.paragraph < job.document->paragraphCount()) {
    search::SearchScope here;
    here.firstParagraph = job.from.paragraph;
    here.endParagraph = job.from.paragraph + 1;
    here.cancel = job.cancel.get();
    here.parallel = false;
    // Collects every match of the starting paragraph, since the first may lie before the offset:
    // from offset 10, with matches at 4 and 12, the one at 12 is taken.
    matcher.findAll(*job.document, found, here);
  }
  for (const search::Match& m : found) {
    if (m.begin >= job.from.offset) {
      first = m;
      break;
    }
  }
  // From paragraph 5 this searches 6 to the end, then 0 to 5. The starting paragraph comes again
  // for matches before the offset.
  for (const auto& [begin, end] :
       {std::pair{job.from.paragraph + 1, SIZE_MAX}, std::pair{std::size_t{0}, job.from.paragraph + 1}}) {
    if (first || job.cancel->load()) break;
    found.clear();
    search::SearchScope scope;
    scope.firstParagraph = begin;
    scope.endParagraph = end;
    scope.cancel = job.cancel.get();
    scope.maxMatches = 1;
    matcher.findAll(*job.document, found, scope);
    if (!found.empty()) first = found.front();
  }
  if (job.cancel->load()) return;
  if (first) {
    QMetaObject::invokeMethod(
        this, [this, generation = job.generation, m = *first] { deliverFirst(generation, m); },
        Qt::QueuedConnection);
  }
  std::vector<search::Match> all;
  // Without a first match the whole document has been covered, so the empty list is reported
  // without another search.
  if (first) {
    search::SearchScope everything;
    everything.cancel = job.cancel.get();
    if (matcher.findAll(*job.document, all, everything) == search::SearchEnd::cancelled) return;
  }
  auto matches = std::make_shared<const view::FoundMatches>(std::move(all));
  QMetaObject::invokeMethod(
      this,
      [this, generation = job.generation, matches = std::move(matches)]() mutable {
        deliverAll(generation, std::move(matches));
      },
      Qt::QueuedConnection);
}

void FindSession::deliverFirst(std::uint64_t generation, search::Match first) {
  // Leaves running_ set, as the full list is still to come.
  if (generation == generation_) emit firstFound(first);
}

void FindSession::deliverAll(std::uint64_t generation, std::shared_ptr<const view::FoundMatches> matches) {
  if (generation != generation_) return;
  // Cleared before the signal, so that a slot may start a new search without its running_ being
  // overwritten.
  running_ = false;
  emit allFound(std::move(matches));
}

void FindSession::deliverFailure(std::uint64_t generation, const QString& reason, bool inExpression) {
  if (generation != generation_) return;
  running_ = false;
  emit failed(reason, inExpression);
}

}  // namespace ravenlog
