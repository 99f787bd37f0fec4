// The rich-text view as a widget: selecting with keys and the mouse, and the clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMimeData>
#include <QTest>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <string>
#include <vector>

#include "rtf/reader.h"
#include "tests/view/rich_text_view_fixture.h"
#include "ui/view/rich_text_view.h"
#include "ui/view/segment_map.h"
#include "ui/view/view_text.h"

namespace ravenlog {
namespace {

using namespace view_test;

// One copy() serves programs of different kinds, so the same selection is checked as plain text,
// as RTF under two MIME names and as HTML. The second half copies part of a line, where the RTF
// must be a complete small document that can be read by itself.
TEST_F(RichTextViewTest, CopyPutsPlainRtfAndHtmlOnTheClipboard) {
  view.setRtf(kSmallRtf);
  view.selectAll();
  view.copy();
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(QApplication::clipboard()->text(), kSmallText);
  const QByteArray rtf = mime->data(QStringLiteral("text/rtf"));
  // The RTF is judged by reading it back, not by comparing its bytes with kSmallRtf: the writer
  // may spell things differently as long as the content is the same. The length is passed
  // explicitly, so the bytes need no terminator.
  EXPECT_TRUE(rtf::SameContent(
      rtf::ReadRtf(std::string_view(rtf.constData(), static_cast<std::size_t>(rtf.size()))), view.document()));
  EXPECT_EQ(mime->data(QStringLiteral("application/rtf")), rtf);
  const QString html = mime->html();
  // The angle brackets and the ampersand of the text must come out as entities, or a program
  // pasting the HTML would take the word between the brackets for a tag and lose it.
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
  // A run holds only the number of its style, so the number is looked up in the document that was
  // read back, not in the view's.
  EXPECT_EQ(back.style(back.paragraphRuns(0)[0].style).colour, Colour::FromRgb(0x0000FFu));
}

// The document is replaced between the copy and the moment the RTF is asked for, so clipboard data
// that still pointed into the view's document would show up here as wrong content.
TEST_F(RichTextViewTest, TheClipboardOutlivesTheDocumentItWasCopiedFrom) {
  view.setRtf(kSmallRtf);
  view.selectAll();
  view.copy();
  view.setDocument(Lines(2, "other "));
  // Selecting the new text without copying it must leave the clipboard alone; the second copy()
  // below is what replaces it.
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

// The click lands between "be" and "ta_2". The underscore and the digit belong to the word, while
// the blanks on both sides end it and stay out of the selection.
TEST_F(RichTextViewTest, DoubleClickSelectsAWord) {
  rtf::DocumentBuilder builder;
  builder.append("alpha beta_2 gamma", 0);
  view.setDocument(builder.finish());
  // The text was appended in style 0, so its width has to be measured in the font the view gives
  // that style; another font would put the click in the wrong word.
  const QFontMetrics metrics(view.fontForStyle(0));
  const int x = RichTextView::kTextMargin + metrics.horizontalAdvance(QStringLiteral("alpha be"));
  SendMouse(view.viewport(), QEvent::MouseButtonPress, {x, LineY(0)});
  SendMouse(view.viewport(), QEvent::MouseButtonRelease, {x, LineY(0)});
  SendMouse(view.viewport(), QEvent::MouseButtonDblClick, {x, LineY(0)});
  EXPECT_EQ(view.selectedText(), QStringLiteral("beta_2"));
}

// A selection is offered once, when the user finishes it, and an offer stays when the selection is
// cleared. The view is shared by the cases below, so the anchor and selection left by one are the
// start of the next.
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
         // Counted after the press, so that the check below sees just what the moves add.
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
         // The click removes the selection but must neither withdraw the last offer nor make an
         // empty one.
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
    // The count may rise by exactly one, so a drag that made an offer per move would fail here
    // too. The check is fatal because the lines below read the newest offer and would otherwise
    // look at one from an earlier case.
    ASSERT_EQ(offers.count(), before + (c.offered.isEmpty() ? 0 : 1));
    if (c.offered.isEmpty()) continue;
    const QMimeData& mime = *offers.held.back();
    // Unlike copy(), an offer carries a single format, which keeps selecting cheap in a large
    // document.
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
  // The primary selection is a second clipboard, known from X11, that a middle click pastes from.
  // Where the platform has none there is nothing to test.
  if (!clipboard->supportsSelection()) {
    GTEST_SKIP() << "the platform \"" << QGuiApplication::platformName().toStdString()
                 << "\" has no primary selection";
  }
  view.setDocument(Lines(3));
  view.selectAll();
  view.copy();
  // The button is still down while Shift+End extends the selection. The release at the pressed
  // point must not pull the free end back to the pointer, or nothing would be left to offer.
  SendMouse(view.viewport(), QEvent::MouseButtonPress, {1, LineY(1)});
  QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
  SendMouse(view.viewport(), QEvent::MouseButtonRelease, {1, LineY(1)});
  EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("line 1"));
  EXPECT_EQ(clipboard->text(), QStringLiteral("line 0\nline 1\nline 2")) << "the clipboard stays";
  SendMouse(view.viewport(), QEvent::MouseButtonPress, {1, LineY(0)});
  SendMouse(view.viewport(), QEvent::MouseButtonRelease, {1, LineY(0)});
  EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("line 1")) << "kept when unselected";
}

// A press soon after a double click and close to it selects the whole paragraph, also when the
// view has cut that paragraph into pieces and the click hits just one of them.
TEST_F(RichTextViewTest, TripleClickSelectsTheParagraph) {
  // The number in a word is the length of the text before it: word0, word6, word12, word19. The
  // text passes 16484 bytes, is plain ASCII, so bytes and characters agree, and ends with a blank
  // that must be selected too.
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
  // Each case moves the clock on by 10000 ms, so that its first press is not counted together with
  // the clicks of the case before.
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
    // Offsets count from the start of the paragraph, not of the clicked piece, so the start is 0
    // even when the click was in the last piece.
    EXPECT_EQ(view.selectionStart(), (rtf::TextPos{c.paragraph, 0}));
    EXPECT_EQ(view.selectionEnd(), (rtf::TextPos{c.paragraph, text.size()})) << "without the paragraph mark";
    EXPECT_EQ(offers.last(), QString::fromStdString(text));
  }

  // A third press too late or too far is a plain click.
  const QPoint point(20, LineY(1));
  // Both limits are passed by the smallest step, one pixel and one millisecond, so a limit set too
  // generously is noticed.
  const int far = QApplication::startDragDistance() + 1;
  const quint64 late = static_cast<quint64>(QApplication::doubleClickInterval()) + 1;
  struct Miss {
    const char* what;
    QPoint at;
    quint64 after;
  };
  // A miss breaks one limit at a time: the late press is at the same point, and the far one comes
  // just 101 ms after the time given to DoubleClick.
  for (const Miss& miss : {Miss{"late", point, late}, Miss{"far", point + QPoint(far, 0), 1}}) {
    SCOPED_TRACE(miss.what);
    view.setDocument(make({"first one", "a short paragraph", "the last"}));
    DoubleClick(view.viewport(), point, time);
    ASSERT_TRUE(view.hasSelection()) << "a word";
    // If the double click had already taken the paragraph, the case would say nothing about the
    // third press.
    ASSERT_NE(view.selectedText(), QStringLiteral("a short paragraph"));
    SendMouse(view.viewport(), QEvent::MouseButtonPress, miss.at, {}, time + 100 + miss.after);
    SendMouse(view.viewport(), QEvent::MouseButtonRelease, miss.at, {}, time + 110 + miss.after);
    time += 10000;
    EXPECT_FALSE(view.hasSelection()) << view.selectedText().toStdString();
  }
}

// After a double click the unit of a drag is the word, after a triple click the paragraph. The
// unit first clicked stays selected whichever way the drag goes.
TEST_F(RichTextViewTest, DragAfterDoubleOrTripleClickExtendsByWholeUnits) {
  view.setDocument(Lines(4, "alpha beta "));
  QWidget* port = view.viewport();
  const QFontMetrics metrics(view.fontForStyle(0));
  const int inBeta = RichTextView::kTextMargin + metrics.horizontalAdvance(QStringLiteral("alpha be"));
  const int inAlpha = RichTextView::kTextMargin + metrics.horizontalAdvance(QStringLiteral("al"));
  // The second press of a double click, held and dragged.
  SendMouse(port, QEvent::MouseButtonPress, {inBeta, LineY(1)}, {}, 1000);
  SendMouse(port, QEvent::MouseButtonRelease, {inBeta, LineY(1)}, {}, 1010);
  // The second press arrives as a press and a double click with the same time, 90 ms after the
  // release. No release follows, so the moves below are a drag.
  SendMouse(port, QEvent::MouseButtonPress, {inBeta, LineY(1)}, {}, 1100);
  SendMouse(port, QEvent::MouseButtonDblClick, {inBeta, LineY(1)}, {}, 1100);
  SendMouse(port, QEvent::MouseMove, {inAlpha, LineY(2)});
  EXPECT_EQ(view.selectedText(), QStringLiteral("beta 1\nalpha"));
  // Back before the anchor word, the selection grows to the left but keeps "beta" whole: its fixed
  // end changes from the start of that word to its end.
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

// The view lays a long paragraph out in pieces, and a cut between two of them must not show:
// lines, selection and copied text have to be those of the paragraph laid out whole.
TEST_F(RichTextViewTest, SelectingAndCopyingAcrossThePiecesOfALongParagraph) {
  std::string text;
  for (int i = 0; text.size() < 3 * view::SegmentMap::kMaxBytes; ++i)
    text += "word" + std::to_string(i % 97) + ' ';
  rtf::DocumentBuilder builder;
  builder.append(text, 0);
  builder.endParagraph();
  builder.append("after", 0);
  view.setDocument(builder.finish());
  // A map of the test's own over the same document tells where the second piece begins, which is
  // the cut to select across.
  view::SegmentMap pieces;
  pieces.reset(view.document());
  const std::size_t cut = pieces.at(1).begin;
  ASSERT_EQ(pieces.at(1).paragraph, 0u);

  // The paragraph's lines laid out whole: the one that holds the cut and those around it.
  const std::vector<std::size_t> starts = WholeLayoutLineStarts(view, text);
  // upper_bound finds the first line that starts after the cut, and the one before it holds the
  // cut. With starts 0, 90 and 180 and a cut at 100 it gives index 2, so holding is 1.
  const auto holding = std::upper_bound(starts.begin(), starts.end(), cut) - starts.begin() - 1;
  // The test uses the line before the cut's and the one after it, so both must exist, and there
  // must be at least one line to scroll past.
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
  // The offsets are in bytes; the text is ASCII, so the same range can be taken straight from the
  // source string.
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

}  // namespace
}  // namespace ravenlog
