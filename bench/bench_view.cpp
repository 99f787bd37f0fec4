// The rich-text view on a million-line converted log: setting TextRTF to the first complete paint
// (against QTextEdit::setHtml of the same content), scrolling, the model's memory, and selecting
// and copying everything.
//
//   ravenlog-bench-view [--lines N] [--runs N] [--pages N] [--paragraph-mb N]
//                       [--qtextedit-timeout SECONDS] [--no-qtextedit]
//
// Then one paragraph of N MB (50; 0 leaves it out): the first paint, paging and the jump to its end.
// The document comes from the file named by RAVENLOG_BENCH_RTF (what ravenlog-convert makes of a
// ravenlog-genlog log), else an equivalent one of N lines (1,000,000) is generated here.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "rtf/reader.h"
#include "rtf/writer.h"
#include "ui/view/clipboard_export.h"
#include "ui/view/layout_cache.h"
#include "ui/view/memory_release.h"
#include "ui/view/rich_text_view.h"
#include "ui/view/style_formats.h"
#include "ui/view/view_text.h"

namespace {

using ravenlog::RichTextView;
namespace rtf = ravenlog::rtf;
namespace view = ravenlog::view;

// Built on nanoseconds because elapsed() gives whole milliseconds: 2,500,000 ns becomes 2.5, which
// matters for paints that take only a few.
double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// Windows-1251 bytes of a UTF-8 literal (ASCII and the Russian alphabet are all it holds).
std::string Cp1251(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // Joins a two-byte UTF-8 sequence and steps past its second byte, so the input must not end in
    // the middle of a letter. For "п", bytes D0 BF, this gives 0x43F, and the last branch below
    // turns it into 0xC0 + 0x2F = 0xEF.
    const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    // Ё and ё lie outside the unbroken run from А to я, in Unicode as in Windows-1251, so the
    // offset used for the other letters would give wrong bytes for them.
    if (cp == 0x401)
      out += '\xA8';
    else if (cp == 0x451)
      out += '\xB8';
    else
      out += static_cast<char>(0xC0 + (cp - 0x410));
  }
  return out;
}

// A document of the conversion's shape: header, bold info line, one line per log line in its
// channel's colour (two channels bold), trailer. About 90 bytes of mixed Russian and English each.
std::string GenerateRtf(int lines) {
  const char* russian[] = {"привет", "продам", "щит",     "клан",   "идёт",    "на",         "рейд",  "замка",
                           "ворот",  "меч",    "игроков", "золото", "спасибо", "подземелье", "ночью", "кольцо"};
  const char* english[] = {"lfg",     "raid",    "tonight", "guild", "gold",   "meet", "anyone", "the",
                           "selling", "potions", "gate",    "sword", "thanks", "up",   "at",     "tank"};
  // The words are converted once here, so the loop over the lines only appends ready bytes.
  std::vector<std::string> ru;
  for (const char* w : russian) ru.push_back(Cp1251(w));
  const std::vector<std::string> names = {"Elaria", Cp1251("Снежана"), "Thorin", Cp1251("Ворон"), "Kael"};
  std::string out =
      "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}"
      "{\\f1\\fnil\\fcharset204 MS Sans Serif;}}{\\colortbl ;";
  // The lone semicolon after \colortbl leaves entry 0 as the default colour, so these eight are
  // numbered from 1. That is why a line's colour is written as channel + 1.
  const char* colours[] = {"\\red0\\green0\\blue0;",     "\\red0\\green128\\blue0;",
                           "\\red200\\green0\\blue0;",   "\\red0\\green0\\blue200;",
                           "\\red128\\green0\\blue128;", "\\red0\\green128\\blue128;",
                           "\\red128\\green128\\blue0;", "\\red90\\green90\\blue90;"};
  for (const char* c : colours) out += c;
  out += "}\\viewkind4\\uc1\\pard\\cf1\\lang1049\\f0\\fs24";
  out += "\\b\\cf1 " + Cp1251("Файл: ") + "C:\\\\Games\\\\log.doc" + Cp1251(" Строк: ") + std::to_string(lines) +
         " \\b0\\cf0\\par";
  // Room for some 90 bytes of text and the control words around it per line, so that a document of
  // a hundred megabytes is seldom moved while it grows.
  out.reserve(static_cast<std::size_t>(lines) * 110 + out.size());
  // The fixed seed gives the same document for the same number of lines, which keeps timings from
  // separate runs comparable.
  std::mt19937 random(12345);
  for (int i = 0; i < lines; ++i) {
    const unsigned channel = random() % 8;
    std::string text = "[" + std::to_string(18 + i / 360000 % 6) + ":" + std::to_string(10 + i / 6000 % 50) + ":" +
                       std::to_string(10 + i / 100 % 50) + "] " + names[random() % names.size()] + ": ";
    const bool inRussian = random() % 2 == 0;
    // Whole words are added until the text reaches 88 bytes, so a line may run a little over but
    // never ends inside a word. Russian and English letters both count as one byte here.
    while (text.size() < 88) {
      text += inRussian ? ru[random() % ru.size()] : english[random() % std::size(english)];
      text += ' ';
    }
    // Each line switches off the bold and the colour it switched on, so no formatting carries over
    // into the next line.
    if (channel < 2) {
      out += "\\par\\b\\cf" + std::to_string(channel + 1) + ' ' + text + "\\b0\\cf0";
    } else {
      out += "\\par\\cf" + std::to_string(channel + 1) + ' ' + text + "\\cf0";
    }
  }
  out += "\\par }";
  return out;
}

// A small log's document, loaded after the big one.
constexpr std::string_view kSmallRtf =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;}\\viewkind4\\uc1\\pard\\cf1\\f0\\fs24 small log\\par }";

// One paragraph of `bytes` bytes of words, Russian and English, then a short one.
rtf::Document LongParagraph(std::size_t bytes) {
  const char* words[] = {"привет", "lfg",    "продам", "raid", "щит",    "tonight", "клан",
                         "guild",  "золото", "gold",   "рейд", "anyone", "замка",   "selling"};
  std::mt19937 random(54321);
  std::string text;
  // The last word is added while the text is still shorter than `bytes`. The longest takes 12
  // bytes in UTF-8 and a space, so 16 spare bytes are enough and the text is never reallocated.
  text.reserve(bytes + 16);
  while (text.size() < bytes) {
    text += words[random() % std::size(words)];
    text += ' ';
  }
  rtf::DocumentBuilder builder;
  builder.append(text, builder.intern({}));
  builder.endParagraph();
  // This makes the document exactly two paragraphs long. Part (e) of main relies on it when it
  // compares the last visible paragraph with index 1.
  builder.append("after", 0);
  return builder.finish();
}

// sendEvent delivers the key straight to the widget and returns once it has been handled. The work
// therefore falls inside the caller's timing, and the widget needs no keyboard focus.
void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(target, &release);
}

double RssMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// Child process: QTextEdit::setHtml of a file to the first complete paint, in seconds, on stdout.
int RunQTextEdit(const char* htmlPath) {
  QFile file(QString::fromLocal8Bit(htmlPath));
  if (!file.open(QIODevice::ReadOnly)) return 1;
  // Reading and decoding the file come before the timer starts, so only setHtml and the paint are
  // measured.
  const QString html = QString::fromUtf8(file.readAll());
  QTextEdit edit;
  edit.setReadOnly(true);
  // The same size as the RichTextView in main; another width would wrap the text differently and
  // make the two times incomparable.
  edit.resize(1200, 800);
  edit.show();
  QCoreApplication::processEvents();
  QElapsedTimer t;
  t.start();
  edit.setHtml(html);
  edit.viewport()->repaint();
  // TimeQTextEdit parses this line, seconds first and then the peak in whole kB, so the two
  // formats must change together. Nothing else may be written to stdout before it.
  std::printf("%.3f %ld\n", Ms(t) / 1000.0, static_cast<long>(ravenlog::bench::StatusMb("VmHWM:") * 1024));
  std::fflush(stdout);
  return 0;
}

// The numbers mean something only when `finished` is true. It stays false when the child does not
// start, runs out of time or leaves output that cannot be parsed.
struct ChildResult {
  bool finished = false;
  double seconds = 0;
  long peakKb = 0;
};

ChildResult TimeQTextEdit(const QString& program, const QString& htmlPath, int timeoutSeconds) {
  QProcess child;
  // The child's error messages go to this process's stderr, while its stdout stays in the pipe for
  // the result line.
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, {QStringLiteral("--qtextedit-child"), htmlPath});
  ChildResult result;
  // The time limit covers the child's whole life after its start, including reading the HTML and
  // creating the widget, not just the span that the child itself measures.
  if (!child.waitForStarted() || !child.waitForFinished(timeoutSeconds * 1000)) {
    child.kill();
    // Waits for the killed child to be gone, since a QProcess should not be destroyed while its
    // process is running.
    child.waitForFinished();
    return result;
  }
  const QByteArray out = child.readAllStandardOutput();
  // Both numbers must be read. A child that could not open its file prints nothing, which leaves
  // `finished` false.
  result.finished = std::sscanf(out.constData(), "%lf %ld", &result.seconds, &result.peakKb) == 2;
  return result;
}

// Exports the first `paragraphs` paragraphs. The end position is the start of the paragraph after
// them; when the count covers the whole document there is no such paragraph, so the document's own
// end is used. An empty path is returned when the file cannot be opened or is written short.
QString WriteHtml(const QTemporaryDir& dir, const rtf::Document& doc, std::size_t paragraphs, const char* name) {
  const rtf::TextPos end =
      paragraphs >= doc.paragraphCount() ? view::DocumentEnd(doc) : rtf::TextPos{paragraphs, 0};
  const QByteArray html = view::HtmlUtf8(doc, {}, end);
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size()) return {};
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  // The child mode has to be recognised before the option loop, which would reject its argument
  // with the usage text, and before the parent's QApplication is created, as the child makes its
  // own.
  if (argc == 3 && std::strcmp(argv[1], "--qtextedit-child") == 0) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunQTextEdit(argv[2]);
  }
  int lines = 1000000, runs = 3, timeout = 120, pages = 200, paragraphMb = 50;
  bool qtextedit = true;
  // Runs and pages are held to at least 1: `best` and `first` need one timed run, and the means
  // divide by the number of pages. A paragraph size of 0 is allowed and skips part (e).
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but stands last fails this test and ends in the usage message,
    // instead of reading past the arguments.
    if (arg == "--lines" && i + 1 < argc)
      lines = std::atoi(argv[++i]);
    else if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--qtextedit-timeout" && i + 1 < argc)
      timeout = std::atoi(argv[++i]);
    else if (arg == "--pages" && i + 1 < argc)
      pages = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--paragraph-mb" && i + 1 < argc)
      paragraphMb = std::max(0, std::atoi(argv[++i]));
    else if (arg == "--no-qtextedit")
      qtextedit = false;
    else {
      std::fprintf(stderr,
                   "usage: %s [--lines N] [--runs N] [--pages N] [--paragraph-mb N] [--qtextedit-timeout S] "
                   "[--no-qtextedit]\n",
                   argv[0]);
      return 2;
    }
  }
  // Must come before QApplication is constructed, because the platform plugin is chosen there.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  std::string source;
  const QByteArray fromEnv = qgetenv("RAVENLOG_BENCH_RTF");
  // A variable that is set but empty counts as unset, and the document is generated.
  if (!fromEnv.isEmpty()) {
    source = ravenlog::bench::ReadFileOrExit(fromEnv.constData());
    // A file that cannot be opened has already ended the program in ReadFileOrExit. This catches
    // one that gave no bytes, since figures below divide by the RTF's size.
    if (source.empty()) {
      std::fprintf(stderr, "cannot read RAVENLOG_BENCH_RTF '%s'\n", fromEnv.constData());
      return 1;
    }
    std::printf("input: %s\n", fromEnv.constData());
  } else {
    source = GenerateRtf(lines);
    std::printf("input: generated, %d lines (set RAVENLOG_BENCH_RTF to use a converted log)\n", lines);
  }
  const double rtfMb = static_cast<double>(source.size()) / 1e6;

  QElapsedTimer t;
  t.start();
  // Kept beyond this timing: the HTML for QTextEdit is written from it at the end, when the widget
  // no longer holds the big document.
  const rtf::Document probe = rtf::ReadRtf(source);
  const double readMs = Ms(t);
  std::printf("RTF %.1f MB, %zu paragraphs, %zu MB of stored text\n", rtfMb, probe.paragraphCount(),
              probe.textBytes() >> 20);
  std::printf("rtf::ReadRtf alone: %.0f ms (%.0f MB/s)\n", readMs, rtfMb / (readMs / 1000.0));

  RichTextView widget;
  widget.resize(1200, 800);
  widget.show();
  QCoreApplication::processEvents();
  // Leaves 100 px for the scroll bar and frame. A narrower viewport wraps lines more often, and
  // its times could not be set against the targets.
  if (widget.viewport()->width() < 1100)
    std::printf("warning: the viewport is only %d px wide\n", widget.viewport()->width());

  // (a) TextRTF to the first complete paint.
  double best = 1e9, first = 0;
  for (int run = 0; run < runs; ++run) {
    // Emptying the view and painting it empty happen before the clock starts, so dropping the
    // previous run's document is not charged to the next.
    widget.setText(QString());
    QCoreApplication::processEvents();
    widget.viewport()->repaint();
    t.restart();
    widget.setRtf(source);
    const double setMs = Ms(t);
    // As in the program: the event loop shows the scroll bar (a narrower viewport, so a new
    // layout) and paints; the repaint then makes sure a complete paint has happened.
    QCoreApplication::processEvents();
    widget.viewport()->repaint();
    const double totalMs = Ms(t);
    best = std::min(best, totalMs);
    // The first run is kept apart from the best, as it alone pays for whatever later runs find
    // already warmed up.
    if (run == 0) first = totalMs;
    std::printf("(a) run %d: setRtf %.0f ms + first paint %.1f ms = %.0f ms\n", run + 1, setMs, totalMs - setMs,
                totalMs);
  }
  std::printf("(a) setRtf to first complete paint, 1200x800: best %.3f s [target <= 0.4 s]\n", best / 1000.0);

  // (b) Scrolling.
  QWidget* port = widget.viewport();
  // Restarts the shared timer `t`, so any reading still wanted from it must be taken before the
  // call. repaint() paints at once instead of queueing, which puts the paint inside the measured
  // time.
  auto timed = [&](auto&& action) {
    t.restart();
    action();
    port->repaint();
    return Ms(t);
  };
  const double endMs = timed([&] { Key(&widget, Qt::Key_End, Qt::ControlModifier); });
  std::printf("(b) Ctrl+End + paint: %.2f ms (last paragraph shown: %s) [target <= 10 ms]\n", endMs,
              widget.lastVisibleParagraph() + 1 == widget.document().paragraphCount() ? "yes" : "NO");
  const double homeMs = timed([&] { Key(&widget, Qt::Key_Home, Qt::ControlModifier); });
  std::printf("(b) Ctrl+Home + paint: %.2f ms\n", homeMs);
  double pageSum = 0, pageMax = 0;
  QScrollBar* bar = widget.verticalScrollBar();
  // The jump to the middle is painted before the loop, so its cost does not land in the first
  // PageDown.
  bar->setValue(bar->maximum() / 2);
  port->repaint();
  for (int i = 0; i < pages; ++i) {
    const double ms = timed([&] { Key(&widget, Qt::Key_PageDown); });
    pageSum += ms;
    pageMax = std::max(pageMax, ms);
  }
  std::printf(
      "(b) PageDown + paint, %d pages from the middle: mean %.2f ms, max %.2f ms [target <= 10 "
      "ms]\n",
      pages, pageSum / pages, pageMax);
  const double pageUpMs = timed([&] { Key(&widget, Qt::Key_PageUp); });
  std::printf("(b) PageUp + paint: %.2f ms\n", pageUpMs);
  const double dragMs = timed([&] { bar->setValue(bar->maximum()); });
  std::printf("(b) scroll bar thumb to the bottom + paint: %.2f ms\n", dragMs);
  const double jumpMs = timed([&] { bar->setValue(bar->maximum() / 3); });
  std::printf("(b) scroll bar thumb to a third + paint: %.2f ms\n", jumpMs);

  // (c) Memory.
  const double modelMb = static_cast<double>(widget.document().memoryBytes()) / 1e6;
  // The view's figure is taken to include the model's, so the caches are the difference: 120 MB
  // for the view and 100 MB for the model would leave 20 MB.
  const double viewMb = static_cast<double>(widget.memoryBytes()) / 1e6;
  std::printf(
      "(c) view memory: %.1f MB (model %.1f MB + caches %.1f MB) = %.2f x RTF size [target <= "
      "1.5]\n",
      viewMb, modelMb, viewMb - modelMb, viewMb / rtfMb);

  // (d) Select all and copy; the process's memory before, after, and once the clipboard and the
  // view have let go of the document.
  QClipboard* clipboard = QApplication::clipboard();
  // Whatever the clipboard held and memory freed by the earlier parts would blur the starting
  // point for the growth caused by the copy.
  clipboard->clear();
  ravenlog::view::ReturnFreedMemory();
  const double rssBefore = RssMb();
  const double selectMs = timed([&] { Key(&widget, Qt::Key_A, Qt::ControlModifier); });
  // Copying changes nothing on screen, so it is timed without the repaint that `timed` adds.
  t.restart();
  Key(&widget, Qt::Key_C, Qt::ControlModifier);
  const double copyMs = Ms(t);
  const double rssCopied = RssMb();
  std::printf("(d) Ctrl+A + paint: %.1f ms; Ctrl+C: %.0f ms; together %.3f s [target <= 1 s]\n", selectMs, copyMs,
              (selectMs + copyMs) / 1000.0);
  const rtf::Document& doc = widget.document();
  const rtf::TextPos end = view::DocumentEnd(doc);
  qsizetype textBytes = 0;
  {
    // The inner block limits the life of the large buffers: all of them are gone before the memory
    // is read again after it.
    t.restart();
    const QByteArray pasted = clipboard->mimeData()->data(QStringLiteral("text/plain"));
    const double pasteMs = Ms(t);
    textBytes = pasted.size();
    std::printf("(d) text/plain asked of the clipboard: %.0f ms, %.0f MB, RSS %.0f MB while held\n", pasteMs,
                pasted.size() / 1e6, RssMb());
    t.restart();
    // The same text made directly from the document. Comparing it with the bytes from the
    // clipboard shows whether the copy handed over everything.
    const QByteArray plain = view::PlainTextUtf8(doc, {}, end);
    const double plainMs = Ms(t);
    t.restart();
    const ravenlog::ByteBuffer rtfCopy = rtf::WriteRtf(doc, {}, end);
    const double rtfMs = Ms(t);
    t.restart();
    const QByteArray html = view::HtmlUtf8(doc, {}, end);
    const double htmlMs = Ms(t);
    std::printf(
        "(d) made on request: plain text %.0f ms (%.0f MB), RTF %.0f ms (%.0f MB), HTML %.0f ms (%.0f MB); "
        "clipboard plain text %s\n",
        plainMs, plain.size() / 1e6, rtfMs, rtfCopy.size() / 1e6, htmlMs, html.size() / 1e6,
        pasted == plain ? "complete" : "INCOMPLETE");
    t.restart();
    const QString text = widget.selectedText();
    std::printf("    selectedText() as QString: %.0f ms (%lld characters)\n", Ms(t),
                static_cast<long long>(text.size()));
  }
  ravenlog::view::ReturnFreedMemory();
  const double rssAfterUse = RssMb();
  // The clipboard still holds the earlier copy at this point. The drop between this reading and
  // the one after setText is therefore what that copy kept in memory.
  widget.setRtf(kSmallRtf);
  QCoreApplication::processEvents();
  const double rssSmall = RssMb();
  clipboard->setText(QStringLiteral("another program's text"));
  const double rssReleased = RssMb();
  std::printf(
      "(d) RSS: %.0f MB before Ctrl+A Ctrl+C, %.0f MB after (+%.0f MB; the text copied is %.0f MB) [target: "
      "growth <= the text]; %.0f MB after the forms were made and dropped; %.0f MB with a small log loaded "
      "(the clipboard still holds the big one); %.0f MB once the clipboard has another owner\n",
      rssBefore, rssCopied, rssCopied - rssBefore, textBytes / 1e6, rssAfterUse, rssSmall, rssReleased);

  // (e) One long paragraph.
  if (paragraphMb > 0) {
    // The cast comes before the shift, as an int would overflow from 2048 MB on. The default of 50
    // gives 52,428,800 bytes.
    rtf::Document long_ = LongParagraph(static_cast<std::size_t>(paragraphMb) << 20);
    widget.setText(QString());
    QCoreApplication::processEvents();
    // Building the paragraph and clearing the small log are already done, so the time covers only
    // handing the document over, laying it out and painting it. The move spares a copy of the
    // text.
    t.restart();
    widget.setDocument(std::move(long_));
    QCoreApplication::processEvents();
    port->repaint();
    std::printf("(e) a %d MB paragraph: setDocument to first complete paint %.1f ms\n", paragraphMb, Ms(t));
    double sum = 0, worst = 0;
    for (int i = 0; i < pages; ++i) {
      const double ms = timed([&] { Key(&widget, Qt::Key_PageDown); });
      sum += ms;
      worst = std::max(worst, ms);
    }
    std::printf("(e) PageDown + paint, %d pages from its start: mean %.2f ms, max %.2f ms\n", pages, sum / pages,
                worst);
    const double wheelMs = timed([&] { Key(&widget, Qt::Key_Up); });
    std::printf("(e) a line up + paint: %.2f ms\n", wheelMs);
    // The first jump to the end at this width. The same jump repeated after Ctrl+Home, below,
    // shows how much of its work the view can reuse.
    const double toEndMs = timed([&] { Key(&widget, Qt::Key_End, Qt::ControlModifier); });
    std::printf("(e) Ctrl+End + paint, first time at this width: %.0f ms (last paragraph shown: %s)\n", toEndMs,
                widget.lastVisibleParagraph() == 1 ? "yes" : "NO");
    const double homeMs = timed([&] { Key(&widget, Qt::Key_Home, Qt::ControlModifier); });
    const double againMs = timed([&] { Key(&widget, Qt::Key_End, Qt::ControlModifier); });
    std::printf("(e) Ctrl+Home + paint %.2f ms, Ctrl+End + paint again %.2f ms\n", homeMs, againMs);
    const double middleMs = timed([&] { bar->setValue(bar->maximum() / 2); });
    std::printf("(e) scroll bar thumb to the middle + paint: %.2f ms\n", middleMs);
    // A new width wraps the long paragraph differently. The resize is handled before the clock
    // starts, so the figure is for the jump alone.
    widget.resize(1000, 800);
    QCoreApplication::processEvents();
    const double narrowerMs = timed([&] { Key(&widget, Qt::Key_End, Qt::ControlModifier); });
    std::printf("(e) narrower, Ctrl+End + paint: %.0f ms; view memory %.1f MB\n", narrowerMs,
                static_cast<double>(widget.memoryBytes()) / 1e6);
    // At yet another width, the event loop idle long enough for the pieces' starts to be found.
    Key(&widget, Qt::Key_Home, Qt::ControlModifier);
    widget.resize(1100, 800);
    // Scaled from the slower of the two measured jumps, so that a slow machine waits longer: with
    // 400 and 600 ms it is 1.5 * 600 + 2000 = 2900 ms.
    const double idleMs = 1.5 * std::max(toEndMs, narrowerMs) + 2000;
    t.restart();
    while (Ms(t) < idleMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double idleEndMs = timed([&] { Key(&widget, Qt::Key_End, Qt::ControlModifier); });
    std::printf("(e) another width, the event loop idle for %.1f s first, Ctrl+End + paint: %.2f ms\n",
                idleMs / 1000.0, idleEndMs);
    // What the idle work does after a far jump before the exact layout replaces the guessed one.
    view::StyleTable styles;
    // A style table and a layout cache separate from the widget's, over the same document, so the
    // positions the widget has already found do not shorten this measurement. The styles are
    // filled before the cache is built on them.
    styles.rebuild(widget.document(), widget.font(), widget.palette().color(QPalette::Text));
    view::LayoutCache cache(widget.document(), styles);
    // The viewport's width less the text margin on both sides.
    cache.setWidth(port->width() - 2 * RichTextView::kTextMargin);
    t.restart();
    // The call in the condition does the work, a few pieces at a time, and the loop ends when it
    // reports that nothing is left.
    while (cache.findStarts(8)) {
    }
    std::printf(
        "(e) the idle work finding every piece's start at one width, until the exact layout settles: %.1f s\n",
        Ms(t) / 1000.0);
  }
  // The highest point over the whole run, whichever part reached it, including the forms made for
  // the clipboard.
  std::printf("peak RSS of this process: %ld MB\n", static_cast<long>(ravenlog::bench::StatusMb("VmHWM:")));

  if (!qtextedit) return 0;
  // QTextEdit on the same content as HTML, in a child process so that it can be stopped.
  QTemporaryDir dir;
  // The program starts itself again in child mode, which also gives QTextEdit a peak memory figure
  // of its own.
  const QString self = QCoreApplication::applicationFilePath();
  const std::size_t all = probe.paragraphCount();
  // The tenth is timed first, so there is a QTextEdit figure to show even if the whole document
  // exceeds the time limit. `dir` has to outlive both children, because its destructor deletes the
  // files they read.
  const std::size_t tenth = all / 10;
  const QString partPath = WriteHtml(dir, probe, tenth, "tenth.html");
  const QString fullPath = WriteHtml(dir, probe, all, "all.html");
  const ChildResult part = TimeQTextEdit(self, partPath, timeout);
  if (part.finished) {
    std::printf(
        "QTextEdit::setHtml to first paint, first tenth (%zu paragraphs): %.2f s, peak RSS %ld "
        "MB\n",
        tenth, part.seconds, part.peakKb / 1024);
  }
  const ChildResult full = TimeQTextEdit(self, fullPath, timeout);
  if (full.finished) {
    std::printf("(a) QTextEdit::setHtml to first paint, whole document: %.2f s, peak RSS %ld MB\n", full.seconds,
                full.peakKb / 1024);
    // Seconds become milliseconds before dividing: 30 s against a best of 300 ms prints 100 x. The
    // cold run is the slower or equal one, so its ratio is never the larger.
    std::printf("(a) the view is %.0f x faster (%.0f x on its first, cold run) [target >= 20 x]\n",
                full.seconds * 1000.0 / best, full.seconds * 1000.0 / first);
  } else {
    std::printf("(a) QTextEdit::setHtml, whole document: stopped after %d s\n", timeout);
    std::printf("(a) the view is more than %.0f x faster (%.0f x on its first run) [target >= 20 x]\n",
                timeout * 1000.0 / best, timeout * 1000.0 / first);
  }
  return 0;
}
