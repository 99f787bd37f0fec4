// What the view offers the find bar: found text painted over the document in a colour that
// reads on every channel colour, a selection the program sets, scrolling a place into view, the
// warning before the document goes, and the owner's entries in the context menu.
#include "ui/view/found_text.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/windows/window_test_support.h"
#include "ui/view/rich_text_view.h"

namespace ravenlog {
namespace {

using testing::CountColour;

// Paragraph i reads "line i", all in one style. The tests count on the offsets: "line" is bytes 0
// to 4, and the number starts at byte 5.
rtf::Document Lines(int count, rtf::TextColour colour = rtf::kDefaultColour) {
  rtf::DocumentBuilder builder;
  rtf::CharStyle style;
  style.colour = colour;
  const rtf::StyleId id = builder.intern(style);
  for (int i = 0; i < count; ++i) {
    builder.append("line " + std::to_string(i), id);
    builder.endParagraph();
  }
  return builder.finish();
}

TEST(FoundText, EveryTextColourReadsOnTheFoundBackground) {
  const QColor background = view::FoundBackground();
  EXPECT_GT(view::ContrastRatio(background, Qt::white), 1.1) << "found text must stand out on the page";
  struct Case {
    QColor text;
    bool keeps;  // readable as it is, so it keeps its colour
  };
  const Case cases[] = {
      {Qt::black, true},
      {QColor(0, 0, 128), true},
      {QColor(128, 0, 0), true},
      {QColor(0, 100, 0), true},
      {Qt::white, false},
      {QColor(255, 255, 0), false},
      {QColor(255, 0, 0), false},
      {QColor(0, 255, 0), false},
      {QColor(0, 255, 255), false},
      {QColor(255, 200, 0), false},
      {QColor(10, 100, 200), false},
      {QColor(128, 128, 128), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.name().toStdString());
    const QColor drawn = view::FoundForeground(c.text);
    // 4.5 is the least contrast WCAG asks for text of normal size.
    EXPECT_GE(view::ContrastRatio(drawn, background), 4.5);
    // Checked both ways: a readable colour must come back unchanged, and an unreadable one must be
    // replaced.
    EXPECT_EQ(drawn == c.text, c.keeps);
  }
  // The two ends of the WCAG scale: white on black is (1 + 0.05) / (0 + 0.05) = 21, and a colour
  // on itself is 1.
  EXPECT_DOUBLE_EQ(view::ContrastRatio(Qt::black, Qt::white), 21.0);
  EXPECT_DOUBLE_EQ(view::ContrastRatio(Qt::red, Qt::red), 1.0);
}

// Gives each test a shown view of a known size, since the tests look at painted pixels and visible
// paragraphs. If the window isn't exposed in time, the ASSERT in SetUp keeps the test body from
// running.
class FoundTextViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  // The tests take line n to start at n times this height, which holds because their short
  // paragraphs fill one row each.
  int lineHeight() const { return QFontMetrics(view.fontForStyle(0)).lineSpacing(); }
  // Only the viewport is grabbed, so coordinates start at the text area, without frame or scroll
  // bars.
  QImage grab() { return view.viewport()->grab().toImage(); }
  RichTextView view;
};

TEST_F(FoundTextViewTest, PaintsFoundTextOfThePaintedParagraphsOnly) {
  view.setDocument(Lines(100000, Colour::FromRgb(0xFFFF00)));  // yellow text, like a bright channel
  std::set<std::size_t> asked;
  // The view calls this while painting, so `asked` records which paragraphs it wanted. The lambda
  // refers to locals of this test and must not be called after they are gone.
  view.setHighlights(
      [&](std::size_t paragraph, std::size_t begin, std::size_t end, std::vector<view::FoundSpan>& out) {
        asked.insert(paragraph);
        EXPECT_EQ(begin, 0u);
        EXPECT_EQ(end, view.document().paragraphSize(paragraph));
        if (paragraph % 2 == 1) out.push_back({0, 4});  // "line" of every odd line
      });
  const QImage image = grab();
  const int step = lineHeight();
  const QColor found = view::FoundBackground();
  // The strips leave out pixel rows at the line borders, so that a neighbour's background is not
  // counted.
  EXPECT_EQ(CountColour(image, QRect(0, 0, image.width(), step - 1), found), 0) << "line 0 has none";
  EXPECT_GT(CountColour(image, QRect(0, step + 1, image.width(), step - 2), found), 20) << "line 1 has one";
  // Yellow text would not read on it: found, it is drawn black; elsewhere it keeps its colour.
  const int wordRight = RichTextView::kTextMargin + QFontMetrics(view.fontForStyle(0)).horizontalAdvance("line");
  // The strip ends at the right edge of "line", because the number after it is not found text and
  // stays yellow.
  EXPECT_GT(CountColour(image, QRect(0, step, wordRight, step), Qt::black, 60), 5);
  EXPECT_EQ(CountColour(image, QRect(0, 0, image.width(), step), Qt::black, 60), 0);
  ASSERT_FALSE(asked.empty());
  // The set is ordered, so its first and last entries bound all the paragraphs asked for; walking
  // the whole document would give 99999 as the last.
  EXPECT_EQ(*asked.begin(), 0u);
  EXPECT_LE(*asked.rbegin(), view.lastVisibleParagraph()) << "only what shows is asked for";

  // The selection is drawn over found text, and a new document drops the highlights.
  view.setSelection({1, 0}, {1, 4});
  EXPECT_EQ(CountColour(grab(), QRect(0, step + 1, 400, step - 2), found), 0);
  view.setDocument(Lines(10));
  // Cleared after the change of document, so only a callback that outlived it could fill the set
  // during the next grab.
  asked.clear();
  EXPECT_EQ(CountColour(grab(), QRect(0, 0, 400, 300), found), 0);
  EXPECT_TRUE(asked.empty());
}

TEST_F(FoundTextViewTest, ProgramSelectionAndScrollingIntoView) {
  view.setDocument(Lines(10000));
  std::vector<QString> offered;
  view.setSelectionSink([&](std::unique_ptr<QMimeData> mime) { offered.push_back(mime->text()); });
  view.setSelection({5000, 2}, {5000, 4});
  EXPECT_EQ(view.selectedText(), QStringLiteral("ne"));
  EXPECT_TRUE(view.copyAction()->isEnabled());
  // Paragraph 9999 is the last, so the end is pulled back from 20000 to the end of its text, and
  // byte 5 is where its number begins.
  view.setSelection({9999, 5}, {20000, 0});
  EXPECT_EQ(view.selectedText(), QStringLiteral("9999")) << "held inside the document";

  // The last visible paragraph minus the first, so with 100 on top, 100 + shown is the last one
  // showing and one more lies just below.
  const std::size_t shown = view.lastVisibleParagraph() - view.firstVisibleParagraph();
  const double third = view.viewport()->height() / 3.0 / lineHeight();
  // Scrolls so that `first` is the top paragraph: from the top, a far place comes a third down.
  const auto scrollTo = [&](std::size_t first) {
    QTest::keyClick(&view, Qt::Key_Home);
    if (first > 0) view.ensureVisible({first + static_cast<std::size_t>(std::lround(third)), 0});
  };
  struct Case {
    const char* name;
    std::size_t first, target;  // the top paragraph before, and the paragraph to show
    double expectFirst;
  };
  const Case cases[] = {
      {"far below: a third of the way down", 0, 5000, 5000 - third},
      {"far above: likewise", 8000, 5000, 5000 - third},
      {"already showing: no move", 100, 103, 100},
      {"the line below the last: the least scroll", 100, 100 + shown + 1, 101},
      {"the line above the first: likewise", 100, 99, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scrollTo(c.first);
    ASSERT_NEAR(static_cast<double>(view.firstVisibleParagraph()), static_cast<double>(c.first), 1.0);
    view.ensureVisible({c.target, 3});
    EXPECT_LE(view.firstVisibleParagraph(), c.target);
    EXPECT_GE(view.lastVisibleParagraph(), c.target);
    // The near cases must hit the exact line, as they move by one line or not at all. A third of
    // the height is rarely a whole number of lines, so the far cases may be off by one.
    if (c.first == 100) {
      EXPECT_EQ(static_cast<double>(view.firstVisibleParagraph()), c.expectFirst);
    } else {
      EXPECT_NEAR(static_cast<double>(view.firstVisibleParagraph()), c.expectFirst, 1.0);
    }
  }
  EXPECT_TRUE(offered.empty()) << "the program's selections are not the reader's";
}

TEST_F(FoundTextViewTest, WarnsBeforeTheDocumentChangesOrGoes) {
  // On the heap, so that the test can delete it and see the signal sent on the way out.
  auto* owned = new RichTextView;
  owned->setDocument(Lines(3));
  std::vector<std::string> seen;
  QObject::connect(owned, &RichTextView::contentAboutToChange,
                   [&] { seen.emplace_back(rtf::ParagraphUtf8(owned->document(), 0)); });
  rtf::DocumentBuilder other;
  other.append("other", 0);
  owned->setDocument(other.finish());
  owned->setText(QStringLiteral("plain"));
  delete owned;
  EXPECT_EQ(seen, (std::vector<std::string>{"line 0", "other", "plain"}));
}

TEST_F(FoundTextViewTest, ContextMenuEndsWithTheOwnersEntries) {
  auto* find = new QAction(QStringLiteral("Найти..."), &view);
  view.addContextMenuAction(find);
  // Each call builds a new menu that the caller owns, so a change in the entries shows only in a
  // menu created afterwards.
  std::unique_ptr<QMenu> menu = view.createContextMenu();
  QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0], view.copyAction());
  EXPECT_EQ(actions[1], view.selectAllAction());
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_EQ(actions[3], find);
  // The owner may delete its action without telling the view, which then must not put the dead
  // pointer into the next menu.
  delete find;
  menu = view.createContextMenu();
  EXPECT_EQ(menu->actions().size(), 2) << "a deleted entry goes, and its separator with it";
}

}  // namespace
}  // namespace ravenlog
