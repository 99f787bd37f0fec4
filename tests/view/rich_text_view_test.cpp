// The rich-text view as a widget: content, keys, scrolling, painting.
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
#include "tests/view/rich_text_view_fixture.h"
#include "tests/windows/window_test_support.h"
#include "ui/view/segment_map.h"
#include "ui/view/view_text.h"

namespace ravenlog {
namespace {

using testing::CountColour;
using namespace view_test;

// Besides the reading itself this checks the way back: the view's own RTF, read again, must give
// the same content.
TEST_F(RichTextViewTest, ReadsTheConvertedDocument) {
  view.setRtf(kSmallRtf);
  const rtf::Document& doc = view.document();
  ASSERT_EQ(doc.paragraphCount(), 4u);
  EXPECT_EQ(ParagraphUtf8(doc, 3), "Привет world");
  view.selectAll();
  EXPECT_EQ(view.selectedText(), kSmallText);
  EXPECT_TRUE(rtf::SameContent(rtf::ReadRtf(view.toRtf()), doc));
}

// A \line inside a paragraph, at its start and at its end, breaks the line on screen and in the
// copied text.
TEST_F(RichTextViewTest, ALineBreakInsideAParagraphReachesTheScreen) {
  view.setRtf("{\\rtf1\\ansi \\line first\\line second\\line\\par after}");
  view.selectAll();
  // Three of the four line feeds come from \line and one from \par. The two in a row are the \line
  // that ends the first paragraph and the paragraph break after it.
  EXPECT_EQ(view.selectedText(), QStringLiteral("\nfirst\nsecond\n\nafter"));
  // grab() renders the widget at once, so painting is exercised without waiting for the event
  // loop.
  view.viewport()->grab();
  EXPECT_EQ(view.lastVisibleParagraph(), view.document().paragraphCount() - 1);
  // Each line of text stands lower than the one before: found by where a click lands.
  std::vector<rtf::TextPos> starts;
  // The five rows are an empty one, "first", "second", another empty one and "after". With nothing
  // selected, selectionStart() is the caret, so a click near the left edge reports where its row
  // starts.
  for (int line = 0; line < 5; ++line) {
    SendMouse(view.viewport(), QEvent::MouseButtonPress, {2, LineY(line)});
    SendMouse(view.viewport(), QEvent::MouseButtonRelease, {2, LineY(line)});
    starts.push_back(view.selectionStart());
  }
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_LT(starts[i - 1], starts[i]) << "line " << i;
}

// Far down a long paragraph the view shows text before it knows where the lines really start. When
// the exact starts are found, the text at the top may shift to its true line but must not be
// swapped for other text.
TEST_F(RichTextViewTest, AFarJumpKeepsItsTextAtTheTopWhenTheExactLayoutReplacesTheGuess) {
  // The word lengths run 1, 8, 15, 22, 6 and so on; as 23 is prime, they go through all lengths
  // from 1 to 23 before they repeat.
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
    // A click at the top edge puts the caret into the top line. It also clears any selection,
    // which does not matter in this test.
    SendMouse(port, QEvent::MouseButtonPress, {1, 0});
    SendMouse(port, QEvent::MouseButtonRelease, {1, 0});
    return view.selectionStart();
  };

  QTest::keyClick(&view, Qt::Key_End);
  port->grab();
  EXPECT_EQ(view.lastVisibleParagraph(), 1u);
  // Three pages up from the end leave "after" behind and land inside the long paragraph, still far
  // from its start.
  for (int i = 0; i < 3; ++i) QTest::keyClick(&view, Qt::Key_PageUp);
  port->grab();
  const rtf::TextPos guessed = topLine();
  ASSERT_EQ(guessed.paragraph, 0u);
  // Fewer than three pieces lie between this place and the paragraph's end, so at least 37 pieces'
  // worth of text comes before it, whose line starts have not been worked through in order.
  ASSERT_LT(text.size() - guessed.offset, 3 * view::SegmentMap::kMaxBytes);

  // The idle work finds every start, a piece at least per turn of the event loop; painted between
  // its turns (as a busy window is on Windows), the view keeps the text first shown, not the start
  // of the line that holds it in the layout of the moment.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Painting inside the condition is part of the test: qWaitFor checks it between turns of
        // the event loop, so the view is drawn with many half-finished states of the layout.
        port->grab();
        return view.piecesSettled();
      },
      120000));
  port->grab();

  // Now the top line is one of the whole paragraph's, the one that holds the text shown first.
  const std::vector<std::size_t> starts = WholeLayoutLineStarts(view, text);
  // The line that holds the text is the last one starting at or before it: with starts 0, 50 and
  // 110 and text at 70, the line at 50.
  const std::size_t holding = starts[static_cast<std::size_t>(
      std::upper_bound(starts.begin(), starts.end(), guessed.offset) - starts.begin() - 1)];
  EXPECT_EQ(topLine(), (rtf::TextPos{0, holding}));
}

TEST_F(RichTextViewTest, DraggingPastTheEdgeScrolls) {
  view.setDocument(Lines(300));
  QWidget* port = view.viewport();
  SendMouse(port, QEvent::MouseButtonPress, {1, LineY(0)});
  SendMouse(port, QEvent::MouseMove, {1, port->height() + 60});
  // No more mouse events are sent, so the view has to go on scrolling by itself while qWaitFor
  // runs the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return view.firstVisibleParagraph() > 10; }, 10000));
  EXPECT_TRUE(view.autoScrolling());
  SendMouse(port, QEvent::MouseButtonRelease, {1, port->height() + 60});
  // The selection must have grown along with the scrolling, down to the last paragraph in sight at
  // least.
  EXPECT_GE(view.selectionEnd().paragraph, view.lastVisibleParagraph());
  // Releasing the button stops the scrolling: no tick is left to move the view on.
  EXPECT_FALSE(view.autoScrolling());
  const std::size_t stopped = view.firstVisibleParagraph();
  // Gives a tick that might still be pending its chance to run before the position is compared.
  QCoreApplication::processEvents();
  EXPECT_EQ(view.firstVisibleParagraph(), stopped);
  // The anchor is a place in the text, not on the screen, so it stays at the first character
  // though that has scrolled out of sight.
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
  // Assigning destroys the first menu, so the actions are asked for again instead of being taken
  // from the list above. The new menu is built with a selection present, which enables its copy
  // entry.
  menu = view.createContextMenu();
  ASSERT_TRUE(menu->actions()[0]->isEnabled());
  menu->actions()[0]->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line 0\nline 1\nline 2"));
}

TEST_F(RichTextViewTest, EverySetterFiresContentChanged) {
  QSignalSpy spy(&view, &RichTextView::contentChanged);
  // The \r\n counts as one break and the empty line is kept, which gives four paragraphs: a, b, an
  // empty one and c.
  view.setText(QStringLiteral("a\nb\r\n\nc"));
  EXPECT_EQ(spy.count(), 1);
  ASSERT_EQ(view.document().paragraphCount(), 4u);
  EXPECT_EQ(ParagraphUtf8(view.document(), 1), "b");
  EXPECT_EQ(ParagraphUtf8(view.document(), 2), "");
  // An empty string gives a document without paragraphs, not one with a single empty paragraph.
  view.setText(QString());
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(view.document().paragraphCount(), 0u);
  view.setRtf(kSmallRtf);
  EXPECT_EQ(spy.count(), 3);
  view.setRtf(kSmallRtf);
  EXPECT_EQ(spy.count(), 4) << "the same content set again is still a change";
}

// The lines are short enough not to wrap, so a paragraph is one line and paragraph numbers can be
// used to count scrolled lines. The steps build on each other's position.
TEST_F(RichTextViewTest, KeysWheelAndScrollBarMoveThroughTheDocument) {
  view.setDocument(Lines(500));
  QTest::keyClick(&view, Qt::Key_PageDown);
  const std::size_t page = view.firstVisibleParagraph();
  EXPECT_GT(page, 5u);
  EXPECT_LE(page, view.lastVisibleParagraph());
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_GT(view.firstVisibleParagraph(), page);
  QTest::keyClick(&view, Qt::Key_PageUp);
  // A page up undoes a page down exactly; a page size that differed by direction would leave the
  // view a line off.
  EXPECT_EQ(view.firstVisibleParagraph(), page);
  for (int i = 0; i < 3; ++i) QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(view.firstVisibleParagraph(), page + 3);
  QTest::keyClick(&view, Qt::Key_Up);
  EXPECT_EQ(view.firstVisibleParagraph(), page + 2);

  QTest::keyClick(&view, Qt::Key_End);
  EXPECT_EQ(view.lastVisibleParagraph(), 499u);
  const std::size_t lastPageTop = view.firstVisibleParagraph();
  // The last page may thus begin at paragraph 481 at the earliest, which shows that the view stops
  // with a full page and not with the last line at the top.
  EXPECT_GT(lastPageTop, 480u);
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_EQ(view.firstVisibleParagraph(), lastPageTop) << "no scrolling past the end";
  QTest::keyClick(&view, Qt::Key_Home);
  EXPECT_EQ(view.firstVisibleParagraph(), 0u);
  QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(view.lastVisibleParagraph(), 499u);
  QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(view.firstVisibleParagraph(), 0u);

  // An angle of -120 is one notch of a common wheel, turned towards the user. The pixel distance
  // is left null, so the notch counts as the system's number of lines, starting from the top
  // reached just before.
  QWheelEvent wheel(QPointF(10, 10), view.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &wheel);
  EXPECT_EQ(view.firstVisibleParagraph(), static_cast<std::size_t>(QApplication::wheelScrollLines()));

  QScrollBar* bar = view.verticalScrollBar();
  bar->setValue(bar->maximum());
  EXPECT_EQ(view.lastVisibleParagraph(), 499u) << "thumb at the bottom shows the last paragraph";
  bar->setValue(100);
  EXPECT_EQ(view.firstVisibleParagraph(), 100u);
  // Moving the view must not write a different value back to the bar, or a dragged thumb would
  // jump under the pointer.
  EXPECT_EQ(bar->value(), 100);
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(bar->value(), 101) << "the bar follows the view";

  // Narrower, the last paragraph wraps to more lines and still ends at the bottom.
  view.setDocument(Lines(50, std::string(60, 'w') + " "));
  // The width changes after the document is set, so End has to work with the lines as wrapped at
  // 200 pixels and not with those of the old width.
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
    // Each paragraph is closed, the last one too, and that adds no empty paragraph: the last
    // number is 299.
    builder.endParagraph();
  }
  view.setDocument(builder.finish());
  const struct {
    std::size_t asked, top;
  } cases[] = {{0, 0}, {9, 9}, {10, 10}, {11, 11}, {21, 21}, {150, 150}, {3, 3}};
  // The long paragraphs make segment and paragraph numbers differ: paragraph 11 starts at segment
  // 13 and paragraph 21 at segment 25. The last case goes back up from 150 to 3.
  for (const auto& c : cases) {
    view.scrollToParagraph(c.asked);
    EXPECT_EQ(view.firstVisibleParagraph(), c.top) << c.asked;
  }
  // As far down as the end lets it: the last paragraph at the bottom.
  for (std::size_t past : {std::size_t{299}, std::size_t{5000}}) {
    view.scrollToParagraph(past);
    EXPECT_EQ(view.lastVisibleParagraph(), 299u) << past;
    // Stopping at the end leaves earlier paragraphs in sight above the last one.
    EXPECT_LT(view.firstVisibleParagraph(), 299u) << past;
  }
  view.setDocument(rtf::DocumentBuilder().finish());
  view.scrollToParagraph(7);  // empty: nothing to do
  EXPECT_EQ(view.firstVisibleParagraph(), 0u);
}

TEST_F(RichTextViewTest, ShortDocumentDoesNotScroll) {
  view.setDocument(Lines(3));
  // Everything fits, so the bar has no range, and the keys below must not scroll into blank space
  // either.
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
  QTest::keyClick(&view, Qt::Key_End);
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_EQ(view.firstVisibleParagraph(), 0u);
}

// Two extremes: a paragraph of 10 MiB without a single blank to break at, and documents with
// nothing to draw. The pixels are checked because a layout that gave up would still answer
// questions about positions.
TEST_F(RichTextViewTest, PaintsHugeParagraphsAndEmptyDocuments) {
  rtf::DocumentBuilder builder;
  builder.append(std::string(std::size_t{10} * 1024 * 1024, 'x'), 0);
  builder.endParagraph();
  builder.append("after", 0);
  view.setDocument(builder.finish());
  QWidget* port = view.viewport();
  const QColor ink = view.palette().color(QPalette::Text);
  const QColor base = view.palette().color(QPalette::Base);
  // Rounded up, so that a row of text is not cut short when the font's height is a fraction.
  const int line = static_cast<int>(std::ceil(QFontMetricsF(view.fontForStyle(0)).height()));
  // A text line's rows, less a row at either edge.
  const auto band = [&](int top, int left, int right) {
    // A QRect made from two points includes both. For a line of 17 rows at the top 0 this is rows
    // 1 to 15, which keeps parts of neighbouring lines out of the count.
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
  // The six extra characters are the paragraph break and the five letters of "after".
  EXPECT_EQ(view.selectedText().size(), 10 * 1024 * 1024 + 6);

  // The first text gives no paragraph at all, the second two empty ones: the last line feed ends
  // the second paragraph and does not begin a third.
  for (const QString& text : {QString(), QStringLiteral("\n\n")}) {
    view.setText(text);
    image = port->grab().toImage();
    EXPECT_EQ(CountColour(image, image.rect(), base, 0), image.width() * image.height()) << "blank";
    // The keys have nowhere to go. They must leave the view in a state where selecting, copying
    // and painting below still work.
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
    // The highlight colour depends on whether the view has the focus, so the expected one is
    // picked by the same rule.
    const QColor highlight =
        view.palette().color(view.hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    const int marked = CountColour(image, image.rect(), highlight, 0);
    // The count over the whole image equals that of the first row alone, so no highlight appears
    // on the second, empty paragraph.
    EXPECT_EQ(marked, CountColour(image, QRect(0, 0, image.width(), line), highlight, 0))
        << "on the first line only";
    if (text.isEmpty()) {
      EXPECT_EQ(CountColour(image, image.rect(), base, 0), image.width() * image.height());
    } else {
      // For a line of 17 rows this asks for more than 26 pixels; the four rows taken off leave
      // room for edges that are not painted.
      EXPECT_GT(marked, 2 * (line - 4)) << "a highlight two pixels wide at least";
    }
  }
}

TEST_F(RichTextViewTest, FontsColoursAndSizesFollowTheDocument) {
  rtf::DocumentBuilder builder;
  const auto missing = builder.addFont({"No Such Family 123", 204});
  const auto installed = builder.addFont({"DejaVu Sans", 204});
  // Sizes are in half points: 48 becomes 24 points and 17 becomes 8.5, which a whole-number size
  // would lose. The three flags are bold, italic and underline.
  const auto red = builder.intern({Colour::FromRgb(0xFF0000), missing, 48, true, false, false});
  const auto blue = builder.intern({Colour::FromRgb(0x0000FF), installed, 17, false, true, true});
  builder.append("\xD0\x96\xD0\x96\xD0\x96\xD0\x96", red);  // Cyrillic Zhe
  builder.endParagraph();
  builder.append("BLUE", blue);
  view.setDocument(builder.finish());

  const QFont fallback = view.fontForStyle(red);
  EXPECT_EQ(fallback.families().value(0), RichTextView::displayFamily(QStringLiteral("No Such Family 123")));
  // QFont holds the families asked for, while QFontInfo tells which one was really found. The
  // found one must have Cyrillic letters, or the first line would be drawn as boxes.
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
      // Smoothed edges blend the ink with the background, so a pixel counts when its colour is
      // nearly pure, and the thresholds below ask for a number of pixels, not a shape.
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
