#include "ui/app/log_loader.h"

#include <QFile>
#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "conversion/conversion_run.h"
#include "ui/widgets/file_paths.h"

namespace ravenlog {

// One run. Only the window's thread owns it; it is destroyed there, after its thread has ended.
struct LogLoader::Run {
  std::atomic<bool> cancel{false};
  std::atomic<float> maximum{0};
  std::atomic<float> value{0};
  std::atomic<bool> valueQueued{false};
  std::thread thread;

  ~Run() {
    cancel = true;
    if (thread.joinable()) thread.join();
  }
};

namespace {

// The bar as the worker sees it: every value is kept, and handed to the window's thread by a
// queued call when none is waiting; that call shows the latest, so the last always arrives.
class QueuedProgress final : public ProgressSink {
 public:
  using Show = std::function<void(bool isMaximum, float)>;
  QueuedProgress(std::atomic<float>& maximum, std::atomic<float>& value, std::atomic<bool>& queued,
                 std::function<void(std::function<void()>)> post)
      : maximum_(maximum), value_(value), queued_(queued), post_(std::move(post)) {}

  std::function<void(float)> showMaximum;
  std::function<void(float)> showValue;

  void setMaximum(float maximum) override {
    maximum_ = maximum;
    post_([show = showMaximum, maximum] { show(maximum); });
  }
  float maximum() const override { return maximum_; }
  void setValue(float value) override {
    value_.store(value, std::memory_order_relaxed);
    if (queued_.load(std::memory_order_relaxed) || queued_.exchange(true)) return;
    post_([show = showValue, &queued = queued_, &latest = value_] {
      queued = false;
      show(latest.load());
    });
  }

 private:
  std::atomic<float>& maximum_;
  std::atomic<float>& value_;
  std::atomic<bool>& queued_;
  std::function<void(std::function<void()>)> post_;
};

}  // namespace

LogLoader::LogLoader(QObject* parent) : QObject(parent) {}

LogLoader::~LogLoader() {
  run_.reset();
  if (disposer_.joinable()) disposer_.join();
}

void LogLoader::dispose(rtf::Document document) {
  if (disposer_.joinable()) disposer_.join();
  try {
    disposer_ = std::thread([doc = std::move(document)]() mutable { rtf::Document gone = std::move(doc); });
  } catch (const std::system_error&) {
    // No thread to be had: freed here, when the argument goes.
  }
}

void LogLoader::post(const std::weak_ptr<Run>& run, std::function<void()> call) {
  // Queued to this object, so dropped when it is gone; the run is looked at when the call comes.
  QMetaObject::invokeMethod(
      this,
      [this, run, call = std::move(call)] {
        const std::shared_ptr<Run> alive = run.lock();
        if (alive && alive == run_ && running_ && !alive->cancel) call();
      },
      Qt::QueuedConnection);
}

void LogLoader::start(const QString& path, const std::string& shownPathUtf8, const ChannelSettings& settings) {
  cancel();
  run_.reset();  // waits for a cancelled run's thread, which stops at its next part
  firstScreen_.reset();
  result_.reset();
  auto run = std::make_shared<Run>();
  run_ = run;
  running_ = true;
  maximum_ = value_ = 0;

  const std::weak_ptr<Run> weak = run;
  LoadOptions options = options_;
  options.cancel = &run->cancel;
  options.firstScreen = [this, weak, after = afterFirstScreen_](rtf::Document first) {
    auto shared = std::make_shared<rtf::Document>(std::move(first));
    post(weak, [this, shared] {
      firstScreen_ = std::move(*shared);
      emit firstScreenReady();
    });
    if (after) after();
  };
  // The worker holds no owning reference: the run lives until this object lets it go, and that
  // waits for the thread.
  Run* raw = run.get();
  run->thread = std::thread([this, raw, weak, options = std::move(options), settings, file = PathFromQString(path),
                             shown = shownPathUtf8] {
    QueuedProgress progress(raw->maximum, raw->value, raw->valueQueued,
                            [this, weak](std::function<void()> call) { post(weak, std::move(call)); });
    progress.showMaximum = [this](float maximum) {
      maximum_ = static_cast<int>(maximum);
      emit maximumChanged(maximum_);
    };
    progress.showValue = [this](float value) {
      value_ = static_cast<int>(value);
      emit valueChanged(value_);
    };
    auto result = std::make_shared<LoadedLog>(LoadLog(file, shown, settings, progress, options));
    if (result->cancelled) return;
    post(weak, [this, result] {
      result_ = std::move(*result);
      running_ = false;
      // The thread has posted its last call; it ends at once.
      if (run_ && run_->thread.joinable()) run_->thread.join();
      emit finished();
    });
  });
}

void LogLoader::cancel() {
  if (run_) run_->cancel = true;
  running_ = false;
}

rtf::Document LogLoader::takeFirstScreen() {
  rtf::Document first = firstScreen_ ? std::move(*firstScreen_) : rtf::Document{};
  firstScreen_.reset();
  return first;
}

LoadedLog LogLoader::takeResult() {
  LoadedLog result = result_ ? std::move(*result_) : LoadedLog{};
  result_.reset();
  return result;
}

}  // namespace ravenlog
