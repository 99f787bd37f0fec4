// End to end: from a click on "Чпок" (the dialog answered at once) to the first screen painted and
// to the whole document shown, the longest the window's thread was busy in one go meanwhile, the
// process's memory, and the split of the old one-thread path into conversion, reading the
// document into the view, and painting it.
//
//   ravenlog-bench-e2e LOG [RUNS] [--no-split | --follow SECONDS]
//
// With --no-split the log is opened RUNS times and nothing else is done, for a measurement of the
// whole process's memory from outside (/usr/bin/time -v). With --follow a copy of the log is
// opened with following on, and a writer thread appends 100 lines a second for SECONDS: the
// window thread's processor time over that while is the cost of following.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "conversion/conversion_run.h"
#include "ui/app/log_loader.h"
#include "ui/app/log_watcher.h"
#include "ui/view/rich_text_view.h"
#include "ui/windows/main_window.h"

using ravenlog::bench::Median;
using ravenlog::bench::StatusMb;

namespace {

// Counts the paint events that reached a widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// The longest one pass of the event loop took while waiting: how long an event could wait.
double gLongestPassMs = 0;

void WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 60000) {
    QElapsedTimer pass;
    pass.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    gLongestPassMs = std::max(gLongestPassMs, Ms(pass));
  }
}

// Processor time of the calling thread, in ms.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Opens a copy of the log with following on and appends 100 lines a second to it for `seconds`.
int Follow(ravenlog::MainWindow* window, const QString& log, int seconds) {
  const std::filesystem::path copy = std::filesystem::temp_directory_path() / "ravenlog-bench-follow.doc";
  std::filesystem::copy_file(QFile::encodeName(log).toStdString(), copy,
                             std::filesystem::copy_options::overwrite_existing);
  window->followAction()->setChecked(true);
  window->openLog(QString::fromStdString(copy.string()));
  WaitUntil([&] { return !window->loading(); });
  auto* view = window->findChild<ravenlog::RichTextView*>(QStringLiteral("RTF"));
  // One look after 50 new lines, and the paint that follows it, on their own.
  double lookMs = 0, paintMs = 0;
  for (int i = 0; i < 20; ++i) {
    std::ofstream out(copy, std::ios::binary | std::ios::app);
    for (int j = 0; j < 50; ++j) out << "{49}measured line " << j << "\r\n";
    out.close();
    QElapsedTimer t;
    t.start();
    window->watcher()->check();
    lookMs += Ms(t);
    t.restart();
    view->viewport()->repaint();
    paintMs += Ms(t);
  }
  std::printf("a look that finds 50 new lines: %.2f ms, the paint after it: %.2f ms (means of 20)\n", lookMs / 20,
              paintMs / 20);
  const std::size_t paragraphs = view->document().paragraphCount();
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    int n = 0;
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
      std::ofstream(copy, std::ios::binary | std::ios::app) << "{49}appended line " << ++n << "\r\n";
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
  });
  const double cpu = ThreadCpuMs();
  QElapsedTimer wall;
  wall.start();
  QEventLoop idle;  // a real event loop, which sleeps while nothing happens
  QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
  idle.exec();
  const double used = ThreadCpuMs() - cpu, elapsed = Ms(wall);
  stop = true;
  writer.join();
  std::printf(
      "following for %.1f s at 100 lines/s: the window thread used %.1f ms, %.2f%% of one core; %zu lines "
      "shown\n",
      elapsed / 1e3, used, 100.0 * used / elapsed, view->document().paragraphCount() - paragraphs);
  delete window;
  std::filesystem::remove(copy);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s LOG [RUNS]\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString log = QString::fromLocal8Bit(argv[1]);
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const bool split = !(argc > 3 && std::strcmp(argv[3], "--no-split") == 0);
  const int followSeconds = argc > 4 && std::strcmp(argv[3], "--follow") == 0 ? std::atoi(argv[4]) : 0;

  ravenlog::ChannelSettings settings;
  settings.setDefaults();
  ravenlog::ProgramContext context;
  context.settings = &settings;
  context.programDir = std::filesystem::temp_directory_path();  // the window never saves
  context.dialogs.openFile = [&log](QWidget*, const QString&, const QStringList&, const QString&) { return log; };

  auto* window = new ravenlog::MainWindow(context);
  window->show();
  WaitUntil([window] { return window->windowHandle() && window->windowHandle()->isExposed(); });
  auto* view = window->findChild<ravenlog::RichTextView*>(QStringLiteral("RTF"));
  auto* chpok = window->findChild<QPushButton*>(QStringLiteral("cmdOK"));
  PaintCounter counter;
  view->viewport()->installEventFilter(&counter);
  QCoreApplication::processEvents();

  if (followSeconds > 0) return Follow(window, log, followSeconds);

  std::vector<double> first, whole, click, longest;
  for (int run = 0; run < runs; ++run) {
    QElapsedTimer t;
    t.start();
    const int before = counter.paints;
    chpok->click();  // the dialog, then the run starts on the worker
    click.push_back(Ms(t));
    gLongestPassMs = 0;
    // The first screen: a paint of the new document (its info line) while the run goes on.
    WaitUntil([&] { return counter.paints > before && view->document().paragraphCount() > 2; });
    first.push_back(Ms(t));
    int done = -1;
    const QMetaObject::Connection finished =
        QObject::connect(window->loader(), &ravenlog::LogLoader::finished, [&] { done = counter.paints; });
    WaitUntil([&] { return !window->loading(); });
    QObject::disconnect(finished);
    WaitUntil([&] { return done >= 0 && counter.paints > done; });
    whole.push_back(Ms(t));
    longest.push_back(gLongestPassMs);
  }
  std::printf("log: %s, %zu paragraphs, %d runs\n", argv[1], view->document().paragraphCount(), runs);
  std::printf("click on \"Чпок\" to the first screen painted: median %.1f ms, best %.1f ms, first %.1f ms\n",
              Median(first), *std::min_element(first.begin(), first.end()), first.front());
  std::printf("click to the whole document painted: median %.1f ms, best %.1f ms, first %.1f ms\n", Median(whole),
              *std::min_element(whole.begin(), whole.end()), whole.front());
  std::printf("  the click handler: median %.1f ms; the longest pass of the event loop during a run: %.1f ms\n",
              Median(click), *std::max_element(longest.begin(), longest.end()));
  std::printf("memory after opening: RSS %.1f MB, peak %.1f MB (view %.1f MB)\n", StatusMb("VmRSS:"),
              StatusMb("VmHWM:"), static_cast<double>(view->memoryBytes()) / 1e6);
  if (!split) {
    delete window;
    return 0;
  }

  // The stages apart, on the same file.
  const std::filesystem::path file(QFile::encodeName(log).toStdString());
  std::vector<double> convert, read, paint;
  std::size_t lines = 0;
  std::size_t bytes = 0;
  for (int run = 0; run < runs; ++run) {
    ravenlog::NullProgress progress;
    QElapsedTimer t;
    t.start();
    ravenlog::LogDocument doc = ravenlog::ConvertLogFile(file, log.toStdString(), settings, progress);
    convert.push_back(Ms(t));
    lines = doc.lineCount;
    bytes = doc.rtf.size();
    t.restart();
    view->setRtf(doc.rtf);
    read.push_back(Ms(t));
    t.restart();
    view->viewport()->repaint();
    paint.push_back(Ms(t));
  }

  std::printf("one thread, as before: %zu lines, document %.1f MB\n", lines, static_cast<double>(bytes) / 1e6);
  std::printf("split: conversion %.1f ms, setRtf %.1f ms, paint %.1f ms (medians)\n", Median(convert),
              Median(read), Median(paint));
  QElapsedTimer t;
  t.start();
  delete window;
  std::printf("closing the main window with the document: %.1f ms\n", Ms(t));
  return 0;
}
