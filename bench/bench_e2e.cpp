// End to end: from a click on "Чпок" (the dialog answered at once) to the first completed paint of
// the view with the converted log, and the split of that time into conversion, reading the
// document into the view, and painting it.
//
//   ravenlog-bench-e2e LOG [RUNS]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "conversion/conversion_run.h"
#include "ui/view/rich_text_view.h"
#include "ui/windows/main_window.h"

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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

void WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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

  std::vector<double> total, click;
  for (int run = 0; run < runs; ++run) {
    QElapsedTimer t;
    t.start();
    chpok->click();  // dialog, conversion with the bar, document into the view
    const double clicked = Ms(t);
    // The handler paints the emptied view itself; the document's paint comes from the event loop.
    const int before = counter.paints;
    WaitUntil([&] { return counter.paints > before; });
    total.push_back(Ms(t));
    click.push_back(clicked);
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

  std::printf("log: %s, %zu lines, document %.1f MB, %d runs\n", argv[1], lines, static_cast<double>(bytes) / 1e6,
              runs);
  std::printf("click on \"Чпок\" to painted view: median %.1f ms, best %.1f ms, first %.1f ms\n", Median(total),
              *std::min_element(total.begin(), total.end()), total.front());
  std::printf("  of which the click handler (dialog, conversion, setRtf): median %.1f ms\n", Median(click));
  std::printf("split: conversion %.1f ms, setRtf %.1f ms, paint %.1f ms (medians)\n", Median(convert),
              Median(read), Median(paint));
  QElapsedTimer t;
  t.start();
  delete window;
  std::printf("closing the main window with the document: %.1f ms\n", Ms(t));
  return 0;
}
