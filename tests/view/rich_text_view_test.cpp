// The rich-text view as a widget: content, selection, the clipboard, keys, scrolling, painting.
#include "ui/view/rich_text_view.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QTextOption>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "rtf/reader.h"
#include "tests/windows/window_test_support.h"
#include "ui/view/segment_map.h"
#include "ui/view/view_text.h"

namespace ravenlog {
namespace {

using testing::CountColour;

// What the conversion makes, in small: bold info line in colour 1, a coloured line with
// characters that HTML must escape, and Windows-1251 Cyrillic.
constexpr std::string_view kSmallRtf =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}"
    "{\\f1\\fnil\\fcharset204 MS Sans Serif;}}{\\colortbl ;\\red255\\green0\\blue0;"
    "\\red0\\green0\\blue255;}\\viewkind4\\uc1\\pard\\cf1\\lang1049\\f0\\fs24"
    "\\b\\cf1 \xD4\xE0\xE9\xEB: c:\\\\log.txt \xD1\xF2\xF0\xEE\xEA: 3 \\b0\\cf0\\par"
    "\\par\\cf2 blue <line> & more\\cf0"
    "\\par \xCF\xF0\xE8\xE2\xE5\xF2 world\\par }";
const QString kSmallText = QStringLiteral("Файл: c:\\log.txt Строк: 3 \n\nblue <line> & more\nПривет world");

rtf::Document Lines(int count, const std::string& prefix = "line ") {
  rtf::DocumentBuilder builder;
  for (int i = 0; i < count; ++i) {
    builder.append(prefix + std::to_string(i), 0);
    builder.endParagraph();
  }
  return builder.finish();
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers modifiers = {},
               quint64 timestamp = 0) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, held, modifiers);
  event.setTimestamp(timestamp);
  QApplication::sendEvent(target, &event);
}

// A double click as the platform delivers it: press, release, press, double click, release,
// from `time` (ms) on.
void DoubleClick(QWidget* target, QPoint pos, quint64 time) {
  SendMouse(target, QEvent::MouseButtonPress, pos, {}, time);
  SendMouse(target, QEvent::MouseButtonRelease, pos, {}, time + 10);
  SendMouse(target, QEvent::MouseButtonPress, pos, {}, time + 100);
  SendMouse(target, QEvent::MouseButtonDblClick, pos, {}, time + 100);
  SendMouse(target, QEvent::MouseButtonRelease, pos, {}, time + 110);
}

// Collects what the view offers for the primary selection.
struct Offers {
  explicit Offers(RichTextView& view) {
    view.setSelectionSink([this](std::unique_ptr<QMimeData> mime) { held.push_back(std::move(mime)); });
  }
  std::size_t count() const { return held.size(); }
  QString last() const { return held.empty() ? QStringLiteral("<none>") : held.back()->text(); }
  std::vector<std::unique_ptr<QMimeData>> held;
};

class RichTextViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(500, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QApplication::clipboard()->clear();
  }
  // The middle of a text line, counted from the top of the viewport.
  int LineY(int line) const {
    const int step = QFontMetrics(view.fontForStyle(0)).lineSpacing();
    return step * line + step / 2;
  }
  RichTextView view;
};

TEST_F(RichTextViewTest, ReadsTheConvertedDocument) {
  view.setRtf(kSmallRtf);
  const rtf::Document& doc = view.document();
  ASSERT_EQ(doc.paragraphCount(), 4u);
  EXPECT_EQ(ParagraphUtf8(doc, 3), "Привет world");
  view.selectAll();
  EXPECT_EQ(view.selectedText(), kSmallText);
  EXPECT_TRUE(rtf::SameContent(rtf::ReadRtf(view.toRtf()), doc));
}

TEST_F(RichTextViewTest, CopyPutsPlainRtfAndHtmlOnTheClipboard) {
  view.setRtf(kSmallRtf);
  view.selectAll();
  view.copy();
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(QApplication::clipboard()->text(), kSmallText);
  const QByteArray rtf = mime->data(QStringLiteral("text/rtf"));
  EXPECT_TRUE(rtf::SameContent(
      rtf::ReadRtf(std::string_view(rtf.constData(), static_cast<std::size_t>(rtf.size()))), view.document()));
  EXPECT_EQ(mime->data(QStringLiteral("application/rtf")), rtf);
  const QString html = mime->html();
  EXPECT_TRUE(html.contains(QStringLiteral("color:#0000ff;\">blue &lt;line&gt; &amp; more</span>")))
      << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("color:#ff0000;font-weight:bold;\">Файл:"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("Привет world")));

  // A part of a line: only the selected characters, in their colour.
  SendMouse(view.viewport(), QEvent::MouseButtonPress, {1, LineY(2)});
  for (int i = 0; i < 4; ++i) QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
  view.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("blue"));
  const QByteArray part = QApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf"));
  const rtf::Document back =
      rtf::ReadRtf(std::string_view(part.constData(), static_cast<std::size_t>(part.size())));
  ASSERT_EQ(back.paragraphCount(), 1u);
  EXPECT_EQ(ParagraphUtf8(back, 0), "blue");
  EXPECT_EQ(back.style(back.paragraphRuns(0)[0].style).colour, Colour::FromRgb(0x0000FFu));
}

TEST_F(RichTextViewTest, TheClipboardOutlivesTheDocumentItWasCopiedFrom) {
  view.setRtf(kSmallRtf);
  view.selectAll();
  view.copy();
  view.setDocument(Lines(2, "other "));
  view.selectAll();
  EXPECT_EQ(QApplication::clipboard()->text(), kSmallText);
  const QByteArray rtf = QApplication::clipboard()->mimeData()->data(QStringLiteral("text/rtf"));
  EXPECT_TRUE(
      rtf::SameContent(rtf::ReadRtf(std::string_view(rtf.constData(), static_cast<std::size_t>(rtf.size()))),
                       rtf::ReadRtf(kSmallRtf)));
  view.copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("other 0\nother 1"));
}

TEST_F(RichTextViewTest, KeyboardSelectAllAndCopy) {
  view.setRtf(kSmallRtf);
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(view.selectedText(), kSmallText);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), kSmallText);
}

TEST_F(RichTextViewTest, ShiftKeysAndMouseSelect) {
  view.setDocument(Lines(5));
  QWidget* port = view.viewport();
  SendMouse(port, QEvent::MouseButtonPress, {1, LineY(1)});
  SendMouse(port, QEvent::MouseButtonRelease, {1, LineY(1)});
  QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(view.selectedText(), QStringLiteral("line 1"));
  QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(view.selectedText(), QStringLiteral("line 1\nline 2"));
  QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(view.selectedText(), QStringLiteral("line 1\nline "));
  QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(view.selectedText(), QStringLiteral("line 1\n"));
  QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(view.selectedText(), QStringLiteral("line 1\nline 2\nline 3\nline 4"));
  QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(view.selectedText(), QStringLiteral("line 0\n"));

  // Dragging from the start of line 0 to below the text selects everything.
  SendMouse(port, QEvent::MouseButtonPress, {1, LineY(0)});
  SendMouse(port, QEvent::MouseMove, {port->width() - 2, LineY(2)});
  EXPECT_EQ(view.selectedText(), QStringLiteral("line 0\nline 1\nline 2"));
  SendMouse(port, QEvent::MouseMove, {20, port->height() - 2});
  SendMouse(port, QEvent::MouseButtonRelease, {20, port->height() - 2});
  EXPECT_EQ(view.selectedText(), QStringLiteral("line 0\nline 1\nline 2\nline 3\nline 4"));
  // Shift+click moves the free end.
  SendMouse(port, QEvent::MouseButtonPress, {1, LineY(1)}, Qt::ShiftModifier);
  EXPECT_EQ(view.selectedText(), QStringLiteral("line 0\n"));
}

TEST_F(RichTextViewTest, DoubleClickSelectsAWord) {
  rtf::DocumentBuilder builder;
  builder.append("alpha beta_2 gamma", 0);
  view.setDocument(builder.finish());
  const QFontMetrics metrics(view.fontForStyle(0));
  const int x = RichTextView::kTextMargin + metrics.horizontalAdvance(QStringLiteral("alpha be"));
  SendMouse(view.viewport(), QEvent::MouseButtonPress, {x, LineY(0)});
  SendMouse(view.viewport(), QEvent::MouseButtonRelease, {x, LineY(0)});
  SendMouse(view.viewport(), QEvent::MouseButtonDblClick, {x, LineY(0)});
  EXPECT_EQ(view.selectedText(), QStringLiteral("beta_2"));
}

TEST_F(RichTextViewTest, FinishedSelectionsAreOfferedAsPlainText) {
  view.setDocument(Lines(5));
  QWidget* port = view.viewport();
  Offers offers(view);
  const QFontMetrics metrics(view.fontForStyle(0));
  const int wordX = RichTextView::kTextMargin + metrics.horizontalAdvance(QStringLiteral("li"));
  struct Case {
    const char* what;
    std::function<void()> act;
    QString offered;  // empty: nothing new is offered
  };
  const Case cases[] = {
      {"a press without a drag selects nothing",
       [&] {
         SendMouse(port, QEvent::MouseButtonPress, {1, LineY(1)});
         SendMouse(port, QEvent::MouseButtonRelease, {1, LineY(1)});
       },
       {}},
      {"Shift+End, at the key's release", [&] { QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier); },
       QStringLiteral("line 1")},
      {"Shift+Down", [&] { QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier); },
       QStringLiteral("line 1\nline 2")},
      {"a drag, at its release",
       [&] {
         SendMouse(port, QEvent::MouseButtonPress, {1, LineY(0)});
         const std::size_t pressed = offers.count();
         for (int line = 1; line <= 3; ++line)
           SendMouse(port, QEvent::MouseMove, {port->width() - 2, LineY(line)});
         EXPECT_EQ(view.selectedText(), QStringLiteral("line 0\nline 1\nline 2\nline 3"));
         EXPECT_EQ(offers.count(), pressed) << "nothing while the mouse moves";
         SendMouse(port, QEvent::MouseButtonRelease, {port->width() - 2, LineY(3)});
       },
       QStringLiteral("line 0\nline 1\nline 2\nline 3")},
      {"Shift+click",
       [&] {
         SendMouse(port, QEvent::MouseButtonPress, {1, LineY(2)}, Qt::ShiftModifier);
         SendMouse(port, QEvent::MouseButtonRelease, {1, LineY(2)}, Qt::ShiftModifier);
       },
       QStringLiteral("line 0\nline 1\n")},
      {"a click that clears the selection leaves the offer",
       [&] {
         SendMouse(port, QEvent::MouseButtonPress, {1, LineY(4)});
         SendMouse(port, QEvent::MouseButtonRelease, {1, LineY(4)});
         EXPECT_FALSE(view.hasSelection());
       },
       {}},
      {"a double click",
       [&] {
         DoubleClick(port, {wordX, LineY(3)}, 1000);
       },
       QStringLiteral("line")},
      {"Ctrl+A", [&] { QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier); },
       QStringLiteral("line 0\nline 1\nline 2\nline 3\nline 4")},
      {"a key without Shift selects nothing", [&] { QTest::keyClick(&view, Qt::Key_Down); }, {}},
      {"\"Выделить всё\" in the menu", [&] { view.createContextMenu()->actions()[1]->trigger(); },
       QStringLiteral("line 0\nline 1\nline 2\nline 3\nline 4")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = offers.count();
    c.act();
    ASSERT_EQ(offers.count(), before + (c.offered.isEmpty() ? 0 : 1));
    if (c.offered.isEmpty()) continue;
    const QMimeData& mime = *offers.held.back();
    EXPECT_EQ(mime.formats(), QStringList{QStringLiteral("text/plain")}) << "no RTF or HTML to build";
    EXPECT_EQ(mime.data(QStringLiteral("text/plain")), c.offered.toUtf8());
    EXPECT_EQ(mime.text(), c.offered);
  }

  // An offer outlives the document it was taken from.
  view.setDocument(Lines(2, "other "));
  EXPECT_EQ(offers.last(), QStringLiteral("line 0\nline 1\nline 2\nline 3\nline 4"));
}

TEST_F(RichTextViewTest, FinishedSelectionGoesToThePrimarySelection) {
  QClipboard* clipboard = QApplication::clipboard();
  if (!clipboard->supportsSelection()) {
    GTEST_SKIP() << "the platform \"" << QGuiApplication::platformName().toStdString()
                 << "\" has no primary selection";
  }
  view.setDocument(Lines(3));
  view.selectAll();
  view.copy();
  SendMouse(view.viewport(), QEvent::MouseButtonPress, {1, LineY(1)});
  QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
  SendMouse(view.viewport(), QEvent::MouseButtonRelease, {1, LineY(1)});
  EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("line 1"));
  EXPECT_EQ(clipboard->text(), QStringLiteral("line 0\nline 1\nline 2")) << "the clipboard stays";
  SendMouse(view.viewport(), QEvent::MouseButtonPress, {1, LineY(0)});
  SendMouse(view.viewport(), QEvent::MouseButtonRelease, {1, LineY(0)});
  EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("line 1")) << "kept when unselected";
}

TEST_F(RichTextViewTest, TripleClickSelectsTheParagraph) {
  std::string longText;
  while (longText.size() <= 2 * 8192 + 100) longText += "word" + std::to_string(longText.size()) + ' ';
  const auto make = [](std::vector<std::string> paragraphs) {
    rtf::DocumentBuilder builder;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      if (i > 0) builder.endParagraph();
      builder.append(paragraphs[i], 0);
    }
    return builder.finish();
  };
  const int step = QFontMetrics(view.fontForStyle(0)).lineSpacing();
  struct Case {
    const char* what;
    std::vector<std::string> paragraphs;
    bool atEnd;  // scrolled to the end, the line counted from the bottom
    int line;
    std::size_t paragraph;
  };
  const Case cases[] = {
      {"a short paragraph", {"first one", "a short paragraph", "the last"}, false, 1, 1},
      {"the first paragraph", {"first one", "a short paragraph", "the last"}, false, 0, 0},
      {"the last paragraph", {"first one", "a short paragraph", "the last"}, false, 2, 2},
      {"a long paragraph, in its first piece", {longText, "after"}, false, 1, 0},
      {"a long last paragraph, in its last piece", {"before", longText}, true, 0, 1},
  };
  quint64 time = 10000;
  Offers offers(view);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view.setDocument(make(c.paragraphs));
    if (c.atEnd) QTest::keyClick(&view, Qt::Key_End);
    const QPoint point(20, c.atEnd ? view.viewport()->height() - step / 2 - step * c.line : LineY(c.line));
    DoubleClick(view.viewport(), point, time);
    SendMouse(view.viewport(), QEvent::MouseButtonPress, point, {}, time + 200);
    SendMouse(view.viewport(), QEvent::MouseButtonRelease, point, {}, time + 210);
    time += 10000;
    const std::string& text = c.paragraphs[c.paragraph];
    EXPECT_EQ(view.selectionStart(), (rtf::TextPos{c.paragraph, 0}));
    EXPECT_EQ(view.selectionEnd(), (rtf::TextPos{c.paragraph, text.size()})) << "without the paragraph mark";
    EXPECT_EQ(offers.last(), QString::fromStdString(text));
  }

  // A third press too late or too far is a plain click.
  const QPoint point(20, LineY(1));
  const int far = QApplication::startDragDistance() + 1;
  const quint64 late = static_cast<quint64>(QApplication::doubleClickInterval()) + 1;
  struct Miss {
    const char* what;
    QPoint at;
    quint64 after;
  };
  for (const Miss& miss : {Miss{"late", point, late}, Miss{"far", point + QPoint(far, 0), 1}}) {
    SCOPED_TRACE(miss.what);
    view.setDocument(make({"first one", "a short paragraph", "the last"}));
    DoubleClick(view.viewport(), point, time);
    ASSERT_TRUE(view.hasSelection()) << "a word";
    ASSERT_NE(view.selectedText(), QStringLiteral("a short paragraph"));
    SendMouse(view.viewport(), QEvent::MouseButtonPress, miss.at, {}, time + 100 + miss.after);
    SendMouse(view.viewport(), QEvent::MouseButtonRelease, miss.at, {}, time + 110 + miss.after);
    time += 10000;
    EXPECT_FALSE(view.hasSelection()) << view.selectedText().toStdString();
  }
}

TEST_F(RichTextViewTest, DragAfterDoubleOrTripleClickExtendsByWholeUnits) {
  view.setDocument(Lines(4, "alpha beta "));
  QWidget* port = view.viewport();
  const QFontMetrics metrics(view.fontForStyle(0));
  const int inBeta = RichTextView::kTextMargin + metrics.horizontalAdvance(QStringLiteral("alpha be"));
  const int inAlpha = RichTextView::kTextMargin + metrics.horizontalAdvance(QStringLiteral("al"));
  // The second press of a double click, held and dragged.
  SendMouse(port, QEvent::MouseButtonPress, {inBeta, LineY(1)}, {}, 1000);
  SendMouse(port, QEvent::MouseButtonRelease, {inBeta, LineY(1)}, {}, 1010);
  SendMouse(port, QEvent::MouseButtonPress, {inBeta, LineY(1)}, {}, 1100);
  SendMouse(port, QEvent::MouseButtonDblClick, {inBeta, LineY(1)}, {}, 1100);
  SendMouse(port, QEvent::MouseMove, {inAlpha, LineY(2)});
  EXPECT_EQ(view.selectedText(), QStringLiteral("beta 1\nalpha"));
  SendMouse(port, QEvent::MouseMove, {inAlpha, LineY(1)});
  EXPECT_EQ(view.selectedText(), QStringLiteral("alpha beta"));
  SendMouse(port, QEvent::MouseButtonRelease, {inAlpha, LineY(1)}, {}, 1200);
  // And a triple click's third press, dragged up.
  SendMouse(port, QEvent::MouseButtonPress, {inBeta, LineY(2)}, {}, 5000);
  SendMouse(port, QEvent::MouseButtonRelease, {inBeta, LineY(2)}, {}, 5010);
  SendMouse(port, QEvent::MouseButtonPress, {inBeta, LineY(2)}, {}, 5100);
  SendMouse(port, QEvent::MouseButtonDblClick, {inBeta, LineY(2)}, {}, 5100);
  SendMouse(port, QEvent::MouseButtonRelease, {inBeta, LineY(2)}, {}, 5110);
  SendMouse(port, QEvent::MouseButtonPress, {inBeta, LineY(2)}, {}, 5200);
  SendMouse(port, QEvent::MouseMove, {inBeta, LineY(1)});
  EXPECT_EQ(view.selectedText(), QStringLiteral("alpha beta 1\nalpha beta 2"));
  SendMouse(port, QEvent::MouseButtonRelease, {inBeta, LineY(1)}, {}, 5300);
}

TEST_F(RichTextViewTest, SelectingAndCopyingAcrossThePiecesOfALongParagraph) {
  std::string text;
  for (int i = 0; text.size() < 3 * view::SegmentMap::kMaxBytes; ++i)
    text += "word" + std::to_string(i % 97) + ' ';
  rtf::DocumentBuilder builder;
  builder.append(text, 0);
  builder.endParagraph();
  builder.append("after", 0);
  view.setDocument(builder.finish());
  view::SegmentMap pieces;
  pieces.reset(view.document());
  const std::size_t cut = pieces.at(1).begin;
  ASSERT_EQ(pieces.at(1).paragraph, 0u);

  // The paragraph's lines laid out whole: the one that holds the cut and those around it.
  const view::DecodedText decoded = view::DecodeUtf8(text);
  QTextLayout whole(decoded.text, view.fontForStyle(0));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  whole.setTextOption(option);
  std::vector<std::size_t> starts;
  whole.beginLayout();
  for (QTextLine line = whole.createLine(); line.isValid(); line = whole.createLine()) {
    line.setLineWidth(view.viewport()->width() - 2 * RichTextView::kTextMargin);
    starts.push_back(decoded.byteOf[static_cast<std::size_t>(line.textStart())]);
  }
  whole.endLayout();
  const auto holding = std::upper_bound(starts.begin(), starts.end(), cut) - starts.begin() - 1;
  ASSERT_GT(holding, 1);
  ASSERT_LT(static_cast<std::size_t>(holding) + 2, starts.size());

  // The line before the cut's at the top; a drag from its start to two lines down.
  for (int i = 0; i + 1 < holding; ++i) QTest::keyClick(&view, Qt::Key_Down);
  QWidget* port = view.viewport();
  SendMouse(port, QEvent::MouseButtonPress, {1, LineY(0)});
  SendMouse(port, QEvent::MouseMove, {1, LineY(1)});
  SendMouse(port, QEvent::MouseMove, {1, LineY(2)});
  SendMouse(port, QEvent::MouseButtonRelease, {1, LineY(2)});
  const std::size_t from = starts[static_cast<std::size_t>(holding) - 1];
  const std::size_t to = starts[static_cast<std::size_t>(holding) + 1];
  const std::string expected = text.substr(from, to - from);
  EXPECT_EQ(view.selectionStart(), (rtf::TextPos{0, from}));
  EXPECT_EQ(view.selectionEnd(), (rtf::TextPos{0, to}));
  EXPECT_EQ(view.selectedText().toStdString(), expected);
  view.copy();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);

  // Shift+Up from there goes back one line of the whole layout, over the cut.
  QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(view.selectionEnd(), (rtf::TextPos{0, starts[static_cast<std::size_t>(holding)]}));
}

TEST_F(RichTextViewTest, AFarJumpKeepsItsTextAtTheTopWhenTheExactLayoutReplacesTheGuess) {
  std::string text;
  // Words of many lengths: lines of many lengths, so that lines laid out from a guessed start
  // drift from the real ones.
  for (int i = 0; text.size() < 40 * view::SegmentMap::kMaxBytes; ++i)
    text += std::string(1 + i * 7 % 23, 'w') + ' ';
  rtf::DocumentBuilder builder;
  builder.append(text, 0);
  builder.endParagraph();
  builder.append("after", 0);
  view.setDocument(builder.finish());
  QWidget* port = view.viewport();
  // The start of the line at the top edge.
  const auto topLine = [&] {
    SendMouse(port, QEvent::MouseButtonPress, {1, 0});
    SendMouse(port, QEvent::MouseButtonRelease, {1, 0});
    return view.selectionStart();
  };

  QTest::keyClick(&view, Qt::Key_End);
  port->grab();
  EXPECT_EQ(view.lastVisibleParagraph(), 1u);
  for (int i = 0; i < 3; ++i) QTest::keyClick(&view, Qt::Key_PageUp);
  port->grab();
  const rtf::TextPos guessed = topLine();
  ASSERT_EQ(guessed.paragraph, 0u);
  ASSERT_LT(text.size() - guessed.offset, 3 * view::SegmentMap::kMaxBytes);

  // The idle work finds every start, a piece at least per turn of the event loop; painted between
  // its turns (as a busy window is on Windows), the view keeps the text first shown, not the start
  // of the line that holds it in the layout of the moment.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        port->grab();
        return view.piecesSettled();
      },
      120000));
  port->grab();

  // Now the top line is one of the whole paragraph's, the one that holds the text shown first.
  const view::DecodedText decoded = view::DecodeUtf8(text);
  QTextLayout whole(decoded.text, view.fontForStyle(0));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  whole.setTextOption(option);
  std::vector<std::size_t> starts;
  whole.beginLayout();
  for (QTextLine line = whole.createLine(); line.isValid(); line = whole.createLine()) {
    line.setLineWidth(port->width() - 2 * RichTextView::kTextMargin);
    starts.push_back(decoded.byteOf[static_cast<std::size_t>(line.textStart())]);
  }
  whole.endLayout();
  const std::size_t holding = starts[static_cast<std::size_t>(
      std::upper_bound(starts.begin(), starts.end(), guessed.offset) - starts.begin() - 1)];
  EXPECT_EQ(topLine(), (rtf::TextPos{0, holding}));
}

TEST_F(RichTextViewTest, DraggingPastTheEdgeScrolls) {
  view.setDocument(Lines(300));
  QWidget* port = view.viewport();
  SendMouse(port, QEvent::MouseButtonPress, {1, LineY(0)});
  SendMouse(port, QEvent::MouseMove, {1, port->height() + 60});
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.firstVisibleParagraph() > 10; }, 10000));
  EXPECT_TRUE(view.autoScrolling());
  SendMouse(port, QEvent::MouseButtonRelease, {1, port->height() + 60});
  EXPECT_GE(view.selectionEnd().paragraph, view.lastVisibleParagraph());
  // Releasing the button stops the scrolling: no tick is left to move the view on.
  EXPECT_FALSE(view.autoScrolling());
  const std::size_t stopped = view.firstVisibleParagraph();
  QCoreApplication::processEvents();
  EXPECT_EQ(view.firstVisibleParagraph(), stopped);
  EXPECT_EQ(view.selectionStart(), (rtf::TextPos{0, 0}));
}

TEST_F(RichTextViewTest, ContextMenuOffersCopyAndSelectAll) {
  view.setDocument(Lines(3));
  std::unique_ptr<QMenu> menu = view.createContextMenu();
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Копировать"));
  EXPECT_EQ(actions[0]->shortcut(), QKeySequence(QKeySequence::Copy));
  EXPECT_FALSE(actions[0]->isEnabled()) << "nothing selected yet";
  EXPECT_EQ(actions[1]->text(), QStringLiteral("Выделить всё"));
  EXPECT_EQ(actions[1]->shortcut(), QKeySequence(QKeySequence::SelectAll));
  actions[1]->trigger();
  EXPECT_EQ(view.selectedText(), QStringLiteral("line 0\nline 1\nline 2"));
  menu = view.createContextMenu();
  ASSERT_TRUE(menu->actions()[0]->isEnabled());
  menu->actions()[0]->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line 0\nline 1\nline 2"));
}

TEST_F(RichTextViewTest, EverySetterFiresContentChanged) {
  QSignalSpy spy(&view, &RichTextView::contentChanged);
  view.setText(QStringLiteral("a\nb\r\n\nc"));
  EXPECT_EQ(spy.count(), 1);
  ASSERT_EQ(view.document().paragraphCount(), 4u);
  EXPECT_EQ(ParagraphUtf8(view.document(), 1), "b");
  EXPECT_EQ(ParagraphUtf8(view.document(), 2), "");
  view.setText(QString());
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(view.document().paragraphCount(), 0u);
  view.setRtf(kSmallRtf);
  EXPECT_EQ(spy.count(), 3);
  view.setRtf(kSmallRtf);
  EXPECT_EQ(spy.count(), 4) << "the same content set again is still a change";
}

TEST_F(RichTextViewTest, KeysWheelAndScrollBarMoveThroughTheDocument) {
  view.setDocument(Lines(500));
  QTest::keyClick(&view, Qt::Key_PageDown);
  const std::size_t page = view.firstVisibleParagraph();
  EXPECT_GT(page, 5u);
  EXPECT_LE(page, view.lastVisibleParagraph());
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_GT(view.firstVisibleParagraph(), page);
  QTest::keyClick(&view, Qt::Key_PageUp);
  EXPECT_EQ(view.firstVisibleParagraph(), page);
  for (int i = 0; i < 3; ++i) QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(view.firstVisibleParagraph(), page + 3);
  QTest::keyClick(&view, Qt::Key_Up);
  EXPECT_EQ(view.firstVisibleParagraph(), page + 2);

  QTest::keyClick(&view, Qt::Key_End);
  EXPECT_EQ(view.lastVisibleParagraph(), 499u);
  const std::size_t lastPageTop = view.firstVisibleParagraph();
  EXPECT_GT(lastPageTop, 480u);
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_EQ(view.firstVisibleParagraph(), lastPageTop) << "no scrolling past the end";
  QTest::keyClick(&view, Qt::Key_Home);
  EXPECT_EQ(view.firstVisibleParagraph(), 0u);
  QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(view.lastVisibleParagraph(), 499u);
  QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(view.firstVisibleParagraph(), 0u);

  QWheelEvent wheel(QPointF(10, 10), view.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &wheel);
  EXPECT_EQ(view.firstVisibleParagraph(), static_cast<std::size_t>(QApplication::wheelScrollLines()));

  QScrollBar* bar = view.verticalScrollBar();
  bar->setValue(bar->maximum());
  EXPECT_EQ(view.lastVisibleParagraph(), 499u) << "thumb at the bottom shows the last paragraph";
  bar->setValue(100);
  EXPECT_EQ(view.firstVisibleParagraph(), 100u);
  EXPECT_EQ(bar->value(), 100);
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(bar->value(), 101) << "the bar follows the view";

  // Narrower, the last paragraph wraps to more lines and still ends at the bottom.
  view.setDocument(Lines(50, std::string(60, 'w') + " "));
  view.resize(200, 300);
  QTest::keyClick(&view, Qt::Key_End);
  EXPECT_EQ(view.lastVisibleParagraph(), 49u);
  EXPECT_GE(view.firstVisibleParagraph(), 40u);
}

// The inverse of firstVisibleParagraph, also past paragraphs cut into several segments.
TEST_F(RichTextViewTest, ScrollToParagraphPutsItAtTheTop) {
  rtf::DocumentBuilder builder;
  for (int i = 0; i < 300; ++i) {
    // Paragraphs 10 and 20 are three segments each.
    builder.append(i == 10 || i == 20 ? std::string(20000, 'x') : "line " + std::to_string(i), 0);
    builder.endParagraph();
  }
  view.setDocument(builder.finish());
  const struct {
    std::size_t asked, top;
  } cases[] = {{0, 0}, {9, 9}, {10, 10}, {11, 11}, {21, 21}, {150, 150}, {3, 3}};
  for (const auto& c : cases) {
    view.scrollToParagraph(c.asked);
    EXPECT_EQ(view.firstVisibleParagraph(), c.top) << c.asked;
  }
  // As far down as the end lets it: the last paragraph at the bottom.
  for (std::size_t past : {std::size_t{299}, std::size_t{5000}}) {
    view.scrollToParagraph(past);
    EXPECT_EQ(view.lastVisibleParagraph(), 299u) << past;
    EXPECT_LT(view.firstVisibleParagraph(), 299u) << past;
  }
  view.setDocument(rtf::DocumentBuilder().finish());
  view.scrollToParagraph(7);  // empty: nothing to do
  EXPECT_EQ(view.firstVisibleParagraph(), 0u);
}

TEST_F(RichTextViewTest, ShortDocumentDoesNotScroll) {
  view.setDocument(Lines(3));
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
  QTest::keyClick(&view, Qt::Key_End);
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_EQ(view.firstVisibleParagraph(), 0u);
}

TEST_F(RichTextViewTest, PaintsHugeParagraphsAndEmptyDocuments) {
  rtf::DocumentBuilder builder;
  builder.append(std::string(std::size_t{10} * 1024 * 1024, 'x'), 0);
  builder.endParagraph();
  builder.append("after", 0);
  view.setDocument(builder.finish());
  QWidget* port = view.viewport();
  const QColor ink = view.palette().color(QPalette::Text);
  const QColor base = view.palette().color(QPalette::Base);
  const int line = static_cast<int>(std::ceil(QFontMetricsF(view.fontForStyle(0)).height()));
  // A text line's rows, less a row at either edge.
  const auto band = [&](int top, int left, int right) {
    return QRect(QPoint(left, top + 1), QPoint(right, top + line - 2));
  };
  QImage image = port->grab().toImage();
  int width = image.width(), height = image.height();
  EXPECT_GT(CountColour(image, band(0, 0, width / 2), ink, 60), 50) << "x from the left edge";
  EXPECT_GT(CountColour(image, band(0, width / 2, width - 1), ink, 60), 50) << "to the right";
  EXPECT_GT(CountColour(image, band(height - 2 * line, width / 2, width - 1), ink, 60), 50)
      << "and down to the bottom";

  QTest::keyClick(&view, Qt::Key_End);
  image = port->grab().toImage();
  width = image.width();
  height = image.height();
  // "after" on the bottom line; above it the end of the long paragraph, whose last line may be
  // short, and whole lines of x before that.
  const int afterRight =
      RichTextView::kTextMargin + QFontMetrics(view.fontForStyle(0)).horizontalAdvance(QStringLiteral("after"));
  EXPECT_GT(CountColour(image, band(height - line, 0, afterRight), ink, 60), 10);
  EXPECT_EQ(CountColour(image, band(height - line, afterRight + 2, width - 1), ink, 100), 0)
      << "nothing right of \"after\"";
  EXPECT_GT(CountColour(image, band(height - 3 * line, width / 2, width - 1), ink, 60), 50);
  EXPECT_EQ(view.lastVisibleParagraph(), 1u);
  QTest::keyClick(&view, Qt::Key_PageUp);
  EXPECT_EQ(view.firstVisibleParagraph(), 0u) << "inside the long paragraph";
  QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
  view.selectAll();
  EXPECT_EQ(view.selectedText().size(), 10 * 1024 * 1024 + 6);

  for (const QString& text : {QString(), QStringLiteral("\n\n")}) {
    view.setText(text);
    image = port->grab().toImage();
    EXPECT_EQ(CountColour(image, image.rect(), base, 0), image.width() * image.height()) << "blank";
    for (Qt::Key key : {Qt::Key_End, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_Up, Qt::Key_Home}) {
      QTest::keyClick(&view, key, Qt::ShiftModifier);
      QTest::keyClick(&view, key);
    }
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    SendMouse(view.viewport(), QEvent::MouseButtonDblClick, {5, 5});
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    view.copy();
    EXPECT_EQ(view.selectedText(), text.isEmpty() ? QString() : QStringLiteral("\n"));
    // The one selected paragraph break shows as a blank's width of highlight on its line.
    image = port->grab().toImage();
    const QColor highlight =
        view.palette().color(view.hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    const int marked = CountColour(image, image.rect(), highlight, 0);
    EXPECT_EQ(marked, CountColour(image, QRect(0, 0, image.width(), line), highlight, 0))
        << "on the first line only";
    if (text.isEmpty()) {
      EXPECT_EQ(CountColour(image, image.rect(), base, 0), image.width() * image.height());
    } else {
      EXPECT_GT(marked, 2 * (line - 4)) << "a highlight two pixels wide at least";
    }
  }
}

TEST_F(RichTextViewTest, FontsColoursAndSizesFollowTheDocument) {
  rtf::DocumentBuilder builder;
  const auto missing = builder.addFont({"No Such Family 123", 204});
  const auto installed = builder.addFont({"DejaVu Sans", 204});
  const auto red = builder.intern({Colour::FromRgb(0xFF0000), missing, 48, true, false, false});
  const auto blue = builder.intern({Colour::FromRgb(0x0000FF), installed, 17, false, true, true});
  builder.append("\xD0\x96\xD0\x96\xD0\x96\xD0\x96", red);  // Cyrillic Zhe
  builder.endParagraph();
  builder.append("BLUE", blue);
  view.setDocument(builder.finish());

  const QFont fallback = view.fontForStyle(red);
  EXPECT_EQ(fallback.families().value(0), RichTextView::displayFamily(QStringLiteral("No Such Family 123")));
  const QString used = QFontInfo(fallback).family();
  EXPECT_TRUE(used == QStringLiteral("Liberation Sans") || used == QStringLiteral("DejaVu Sans"))
      << used.toStdString();
  EXPECT_TRUE(QFontDatabase::writingSystems(used).contains(QFontDatabase::Cyrillic));
  EXPECT_TRUE(fallback.bold());
  EXPECT_DOUBLE_EQ(fallback.pointSizeF(), 24.0);
  const QFont dejavu = view.fontForStyle(blue);
  EXPECT_EQ(dejavu.families().value(0), QStringLiteral("DejaVu Sans"));
  EXPECT_DOUBLE_EQ(dejavu.pointSizeF(), 8.5);
  EXPECT_TRUE(dejavu.italic() && dejavu.underline());

  const QImage image = view.grab().toImage();
  int reds = 0, blues = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++reds;
      if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blues;
    }
  }
  EXPECT_GT(reds, 50);
  EXPECT_GT(blues, 10);
  EXPECT_EQ(image.pixelColor(image.width() - 30, image.height() - 5), view.palette().color(QPalette::Base));
}

}  // namespace
}  // namespace ravenlog
