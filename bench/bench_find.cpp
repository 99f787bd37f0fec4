// The find bar on a converted log: from the end of the typing pause to the first match selected
// and painted, to all matches counted, one step to the next match, and opening the pane of all
// matching lines; the matches' memory.
//
//   ravenlog-bench-find RTF [--runs N] [--every TEXT] [--screenshot PNG] [--size WIDTHxHEIGHT]
//
// RTF is what ravenlog-convert makes of a ravenlog-genlog log (bench/measure.sh passes one of a
// million lines). --every names a text found on every line, for the pane (default "] ", which
// follows every time stamp). Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "conversion/channels.h"
#include "ui/view/match_list_view.h"
#include "ui/view/rich_text_view.h"
#include "ui/windows/find_bar.h"
#include "ui/windows/main_window.h"

namespace {

using namespace ravenlog;
using bench::Median;

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

bool WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s RTF [--runs N] [--every TEXT] [--screenshot PNG]\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int runs = 5;
  QString every = QStringLiteral("] ");
  QString screenshot;
  int width = 1200, height = 800;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--every" && i + 1 < argc)
      every = QString::fromUtf8(argv[++i]);
    else if (arg == "--screenshot" && i + 1 < argc)
      screenshot = QString::fromLocal8Bit(argv[++i]);
    else if (arg == "--size" && i + 1 < argc)
      std::sscanf(argv[++i], "%dx%d", &width, &height);
  }

  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  QTemporaryDir dir;
  ChannelSettings settings;
  settings.setDefaults();
  ProgramContext context{&settings, QFile::encodeName(dir.path()).toStdString(), {}};
  auto* window = new MainWindow(context);
  window->resize(width, height);
  window->show();
  auto* view = window->findChild<RichTextView*>(QStringLiteral("RTF"));
  {
    const QByteArray rtf = file.readAll();
    view->setRtf(std::string_view(rtf.constData(), static_cast<std::size_t>(rtf.size())));
  }
  std::printf("document: %zu paragraphs, %zu MB of text\n", view->document().paragraphCount(),
              view->document().textBytes() >> 20);
  window->openFindBar();
  auto* bar = window->findChild<FindBar*>(QStringLiteral("findBar"));
  auto* field = bar->findChild<QLineEdit*>(QStringLiteral("findField"));
  WaitUntil([&] { return !bar->searching(); });

  const QString patterns[] = {QStringLiteral("Кольцо"), QStringLiteral("лечения"), QStringLiteral("Логово волков"),
                              QStringLiteral("нет такого слова"), every};
  std::printf("%-20s %10s %14s %12s %10s\n", "text", "matches", "first (ms)", "all (ms)", "F3 (ms)");
  for (const QString& pattern : patterns) {
    std::vector<double> first, all, step;
    std::size_t count = 0;
    for (int run = 0; run < runs; ++run) {
      // From the top each time, nothing selected.
      field->clear();
      WaitUntil([&] { return !bar->searching(); });
      view->setSelection({}, {});
      view->ensureVisible({});
      view->viewport()->repaint();
      QElapsedTimer t;
      t.start();
      field->setText(pattern);
      if (!WaitUntil([&] { return view->hasSelection() || !bar->searching(); })) return 1;
      view->viewport()->repaint();
      first.push_back(Ms(t) - FindBar::kTypingPauseMs);
      if (!WaitUntil([&] { return !bar->searching(); })) return 1;
      all.push_back(Ms(t) - FindBar::kTypingPauseMs);
      count = bar->matches() ? bar->matches()->size() : 0;
      t.restart();
      bar->findNext();
      view->viewport()->repaint();
      step.push_back(Ms(t));
    }
    std::printf("%-20s %10zu %14.1f %12.1f %10.2f\n", pattern.toUtf8().constData(), count, Median(first),
                Median(all), Median(step));
  }

  // The pane for the text on every line: the toggle to its first complete paint.
  auto* toggle = bar->findChild<QToolButton*>(QStringLiteral("findAllMatches"));
  std::vector<double> open;
  for (int run = 0; run < runs; ++run) {
    QElapsedTimer t;
    t.start();
    toggle->setChecked(true);
    auto* pane = window->findChild<MatchListView*>(QStringLiteral("findMatches"));
    QCoreApplication::processEvents();
    pane->viewport()->repaint();
    view->viewport()->repaint();
    open.push_back(Ms(t));
    if (run == 0) {
      std::printf(
          "pane: %zu rows; matches %zu, %.2f bytes each\n", pane->rowCount(), bar->matches()->size(),
          static_cast<double>(bar->matches()->memoryBytes()) / static_cast<double>(bar->matches()->size()));
      if (!screenshot.isEmpty()) {
        // With a wrap message in the bar, as it looks right after one.
        bar->findPrevious();
        bar->findPrevious();
        QCoreApplication::processEvents();
        window->grab().save(screenshot);
      }
      // Scrolling the pane to its end and back lays out only the rows that show.
      QElapsedTimer s;
      s.start();
      pane->setCurrentRow(pane->rowCount() - 1);
      pane->viewport()->repaint();
      pane->setCurrentRow(pane->rowCount() / 2);
      pane->viewport()->repaint();
      std::printf("pane: to the last row and the middle one %.1f ms\n", Ms(s));
    }
    toggle->setChecked(false);
    QCoreApplication::processEvents();
  }
  std::printf("pane open (median of %d): %.1f ms\n", runs, Median(open));
  window->close();
  return 0;
}
