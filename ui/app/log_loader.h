#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "conversion/channels.h"
#include "load/log_load.h"
#include "rtf/document.h"

namespace ravenlog {

// Converts and reads a log on a worker thread (LoadLog), while the window goes on painting and
// taking clicks. The bar's values come back through queued calls, at most one waiting at a time,
// so a million lines do not flood the event loop; the last one always arrives.
class LogLoader : public QObject {
  Q_OBJECT

 public:
  explicit LogLoader(QObject* parent = nullptr);
  // Cancels a run and waits for its thread.
  ~LogLoader() override;

  // Starts a run on the log at path (the info line shows shownPathUtf8) with a copy of the
  // settings. A run still going is cancelled first and nothing more comes of it.
  void start(const QString& path, const std::string& shownPathUtf8, const ChannelSettings& settings);
  // Stops the run; nothing more comes of it.
  void cancel();
  bool running() const { return running_; }

  // After firstScreenReady(): the first paragraphs of the document.
  rtf::Document takeFirstScreen();
  // After finished(): the run's document and where following goes on.
  LoadedLog takeResult();
  // Frees a document that is no longer shown on a thread of its own: giving a gigabyte back to
  // the system takes longer than the window may wait.
  void dispose(rtf::Document document);

  // The last maximum and value the run gave the bar.
  int maximum() const { return maximum_; }
  int value() const { return value_; }

  // Smaller parts, so that a test's small log takes several; afterFirstScreen runs on the worker
  // once the first screen is on its way, so that a test can hold the run there.
  void setOptionsForTesting(const LoadOptions& options, std::function<void()> afterFirstScreen = {}) {
    options_ = options;
    afterFirstScreen_ = std::move(afterFirstScreen);
  }

 signals:
  void maximumChanged(int maximum);
  void valueChanged(int value);
  void firstScreenReady();
  void finished();

 private:
  struct Run;
  // Runs call on this object's thread, unless the run has been cancelled or replaced by then.
  void post(const std::weak_ptr<Run>& run, std::function<void()> call);

  std::thread disposer_;
  std::shared_ptr<Run> run_;  // the current run, or a cancelled one whose thread has not ended
  bool running_ = false;
  std::optional<rtf::Document> firstScreen_;
  std::optional<LoadedLog> result_;
  int maximum_ = 0;
  int value_ = 0;
  LoadOptions options_;
  std::function<void()> afterFirstScreen_;
};

}  // namespace ravenlog
