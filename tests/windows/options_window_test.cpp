/*
 * Drives the channel options window through its real widgets, found by object name, and compares
 * what they show with the settings table in memory and the bytes of the colour file. A test
 * typically prepares the file, loads it into the table, opens the window, clicks or types, and
 * then reads all three back. Each row is four texts, but in two orders: the file has red, green,
 * blue and then the flag, while the table has the flag in column 0 and red in column 1. Colour
 * choices come from a scripted answer, so a test sets that answer before it triggers the swatch.
 */
#include "ui/windows/options_window.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/codepage.h"
#include "settings/colour_file.h"
#include "tests/rtf/rtf_test_support.h"
#include "tests/windows/window_test_support.h"
#include "ui/view/rich_text_view.h"
#include "ui/widgets/rich_text_box.h"
#include "ui/windows/main_window.h"

namespace ravenlog {
namespace {

using testing::TopLevel;

// Row i in these helpers is the channel with index i. The colour helpers and clickSwatch use the
// found label at once, so the row must exist; check() hands back whatever findChild returned,
// which is null for an unknown index.
class OptionsWindowTest : public testing::WindowTest {
 protected:
  OptionsWindow* open() { return openIn(programDir()); }
  OptionsWindow* openIn(const std::filesystem::path& dir) {
    // The chooser passed in returns answers_.colourAnswer instead of opening a dialog that would
    // wait for a user. The directory decides where saves go, which lets one test point the window
    // at a place that cannot be written.
    auto* w = new OptionsWindow(settings_, dir, answers_.dialogs().chooseColour);
    w->show();
    // EXPECT is used because gtest's fatal ASSERT macros only compile in functions that return
    // void, and this one returns the window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    return w;
  }
  static QCheckBox* check(QWidget* w, int i) {
    return w->findChild<QCheckBox*>(QStringLiteral("Check(%1)").arg(i));
  }
  static QLabel* swatch(QWidget* w, int i) { return w->findChild<QLabel*>(QStringLiteral("lbl11(%1)").arg(i)); }
  static QLabel* name(QWidget* w, int i) { return w->findChild<QLabel*>(QStringLiteral("lbl1(%1)").arg(i)); }
  static QColor swatchColour(QWidget* w, int i) { return swatch(w, i)->palette().color(QPalette::Window); }
  static QColor nameColour(QWidget* w, int i) { return name(w, i)->palette().color(QPalette::WindowText); }
  // A click in the middle of the swatch.
  static void clickSwatch(QWidget* w, int i) { QTest::mouseClick(swatch(w, i), Qt::LeftButton); }
};

TEST_F(OptionsWindowTest, DefaultsShowEveryRowCheckedAndBlackAndSaveNothing) {
  // The result holds a value only on failure, so no value means the load succeeded, here without
  // this test having written a colour file.
  ASSERT_FALSE(LoadChannelSettings(settings_, programDir()).has_value());
  OptionsWindow* w = open();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Фильтры, цвета..."));
  // At 15 twips to the pixel, 6810 / 15 = 454 and 3795 / 15 = 253.
  EXPECT_EQ(w->size(), QSize(454, 253));  // 6810 x 3795 twips
  // Equal minimum and maximum sizes mean the user cannot resize the window.
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  // Taken from a fresh label because the default text colour depends on the platform's theme; a
  // fixed black would tie the test to one theme.
  const QColor defaultText = QLabel().palette().color(QPalette::WindowText);
  for (int i = 0; i < kChannelCount; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(check(w, i), nullptr);
    EXPECT_TRUE(check(w, i)->isChecked());
    EXPECT_TRUE(check(w, i)->text().isEmpty());
    EXPECT_EQ(swatchColour(w, i), QColor(0, 0, 0));
    EXPECT_EQ(name(w, i)->text(), QString::fromUtf8(ChannelTable[i].name.data()));
    EXPECT_EQ(nameColour(w, i), defaultText);
    EXPECT_EQ(name(w, i)->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(name(w, i)->font().bold());
  }
  w->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
  // Deletions posted with deleteLater wait for the event loop, which the test body does not return
  // to, so they are run by hand before looking for leftover windows.
  testing::RunDeferredDeletes();
  EXPECT_TRUE(TopLevel<OptionsWindow>().empty());
  EXPECT_EQ(colourFileBytes(), "");  // opening and closing writes nothing
}

TEST_F(OptionsWindowTest, TogglingRowThreeRewritesTheFileAndHidesTheChannel) {
  ASSERT_FALSE(LoadChannelSettings(settings_, programDir()).has_value());
  auto* main = new MainWindow(context());
  main->show();
  main->findChild<QPushButton*>(QStringLiteral("Command3"))->click();
  ASSERT_EQ(TopLevel<OptionsWindow>().size(), 1u);
  OptionsWindow* w = TopLevel<OptionsWindow>()[0];

  QTest::mouseClick(check(w, 3), Qt::LeftButton);
  EXPECT_FALSE(check(w, 3)->isChecked());
  std::vector<std::string> lines = colourFileLines();
  // One toggle writes the whole table, eight rows of four lines, not just the changed row.
  ASSERT_EQ(lines.size(), 32u);
  for (int line = 1; line <= 32; ++line) {
    const char* expected = line % 4 != 0 ? "0" : (line == 16 ? "0" : "1");
    EXPECT_EQ(lines[line - 1], expected) << "line " << line;
  }
  EXPECT_EQ(settings_.at(3, 0), "0");

  // The next conversion leaves the trade line out.
  answers_.fileAnswer = QString::fromStdString(testing::FixtureLog("channels.doc"));
  main->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
  ASSERT_TRUE(QTest::qWaitFor([main] { return !main->loading(); }, 20000));  // the run is on a worker
  const std::string shown(rtf::test::Plain(main->findChild<RichTextView*>(QStringLiteral("RTF"))->document()));
  // The missing trade line alone would also pass on an empty document; finding the other line
  // below proves that the log was converted and only the one channel left out.
  EXPECT_EQ(shown.find("Продам кольцо ворона"), std::string::npos);
  EXPECT_NE(shown.find("Сбор в замке после заката"), std::string::npos);

  // Checking it again writes the flag back.
  check(w, 3)->click();
  lines = colourFileLines();
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[15], "1");
  EXPECT_EQ(settings_.at(3, 0), "1");
}

TEST_F(OptionsWindowTest, ColourDialogCancelChangesNothingAcceptColoursAndSaves) {
  // Only rows 0 and 1 are in the file. Row 5, used below, therefore starts from the defaults:
  // black and checked.
  writeColourFile({"1", "2", "3", "1", "4", "5", "6", "0"});
  ASSERT_FALSE(LoadChannelSettings(settings_, programDir()).has_value());
  // Any save would grow this file from 8 lines to 32, so unchanged bytes after the cancel show
  // that nothing was written.
  const std::string before = colourFileBytes();
  OptionsWindow* w = open();
  const QColor defaultText = nameColour(w, 5);

  // An empty answer stands for a cancelled dialog. The call count is checked as well, since a
  // click that never asked for a colour would also change nothing.
  answers_.colourAnswer.reset();
  clickSwatch(w, 5);
  EXPECT_EQ(answers_.colourCalls, 1);
  EXPECT_EQ(swatchColour(w, 5), QColor(0, 0, 0));
  EXPECT_EQ(nameColour(w, 5), defaultText);
  EXPECT_EQ(colourFileBytes(), before);

  answers_.colourAnswer = QColor(200, 100, 50);
  clickSwatch(w, 5);
  EXPECT_EQ(answers_.colourCalls, 2);
  EXPECT_EQ(swatchColour(w, 5), QColor(200, 100, 50));
  EXPECT_EQ(nameColour(w, 5), QColor(200, 100, 50));
  const std::vector<std::string> lines = colourFileLines();
  ASSERT_EQ(lines.size(), 32u);
  // Rows 0 and 1 as they show, row 1 still unchecked; row 5 the chosen colour.
  const std::vector<std::string> head(lines.begin(), lines.begin() + 8);
  EXPECT_EQ(head, (std::vector<std::string>{"1", "2", "3", "1", "4", "5", "6", "0"}));
  // Row 5 starts at index 5 * 4 = 20, and the end index 24 is exclusive. Its flag is "1" by
  // default, as the loaded file had no such row.
  const std::vector<std::string> row5(lines.begin() + 20, lines.begin() + 24);
  EXPECT_EQ(row5, (std::vector<std::string>{"200", "100", "50", "1"}));
  EXPECT_EQ(settings_.at(5, 1), "200");

  // Reopened, the swatch keeps the colour and the name is back in the default text colour.
  w->close();
  testing::RunDeferredDeletes();
  OptionsWindow* again = open();
  EXPECT_EQ(swatchColour(again, 5), QColor(200, 100, 50));
  EXPECT_EQ(nameColour(again, 5), defaultText);
}

TEST_F(OptionsWindowTest, HandEditedTextsOpenClampedOrUncheckedWithoutSaving) {
  writeColourFile({
      "300", "abc", "01",  "1",    // red clamped, green no number, blue with a leading zero
      "-5",  "12x", "255", "0",    // negative, trailing letter
      "7",   "8",   "9",   "2",    // a flag that is a number but not 1
      "",    "",    "",    "abc",  // empty colours, a flag that is no number
      "0",   "0",   "0",   "01",   // "01" reads as 1, as the conversion reads it
  });
  ASSERT_FALSE(LoadChannelSettings(settings_, programDir()).has_value());
  const std::string before = colourFileBytes();
  OptionsWindow* w = open();
  // Row 0 turns "300" into 255, "abc" into 0 and "01" into 1. Row 1 turns "-5" into 0 and rejects
  // "12x" as a whole instead of reading 12 from it.
  const QColor expectedColour[] = {{255, 0, 1}, {0, 0, 255}, {7, 8, 9}, {0, 0, 0}, {0, 0, 0}};
  const bool expectedChecked[] = {true, false, false, false, true};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(swatchColour(w, i), expectedColour[i]);
    EXPECT_EQ(check(w, i)->isChecked(), expectedChecked[i]);
    // The box and shown() must judge a flag text alike, or the window would show a channel as on
    // while the table treats it as hidden.
    EXPECT_EQ(check(w, i)->isChecked(), settings_.shown(static_cast<Channel>(i)));
  }
  EXPECT_EQ(colourFileBytes(), before);
  EXPECT_EQ(settings_.at(0, 1), "300");  // the table keeps the texts until a change is saved
}

TEST_F(OptionsWindowTest, FailedSaveIsShownInTheWindowAndRetried) {
  // A program directory that is a plain file cannot hold "color.ini".
  const std::filesystem::path blocked = programDir() / "blocked";
  // The temporary stream is closed at the end of this statement, so the plain file is complete
  // before the window opens.
  std::ofstream(blocked) << "not a directory";
  OptionsWindow* w = openIn(blocked);
  auto* message = w->findChild<QLabel*>(QStringLiteral("lblSaveError"));
  ASSERT_NE(message, nullptr);
  EXPECT_FALSE(message->isVisible());

  check(w, 3)->click();
  EXPECT_FALSE(w->saveError().isEmpty());
  EXPECT_TRUE(message->isVisible());
  EXPECT_TRUE(message->text().contains(QStringLiteral("blocked"))) << message->text().toStdString();
  EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(settings_.at(3, 0), "0");  // the value stays in memory
  // The failure appears in the label only; no dialog may pop up for it.
  EXPECT_TRUE(TopLevel<QDialog>().empty());

  // Once the directory is there, the next change saves everything and the message goes.
  std::filesystem::remove(blocked);
  // The plain file has to be gone first, because create_directory does not replace an existing
  // file.
  std::filesystem::create_directory(blocked);
  // Changing row 4 must also carry row 3's earlier change to disk, since the failed save left it
  // only in memory.
  check(w, 4)->click();
  EXPECT_TRUE(w->saveError().isEmpty());
  EXPECT_FALSE(message->isVisible());
  std::ifstream in(blocked / "color.ini", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 32);
  EXPECT_EQ(settings_.at(3, 0), "0");
  EXPECT_EQ(settings_.at(4, 0), "0");
}

TEST_F(OptionsWindowTest, HiddenBoxesMirrorTheRtfOfR1) {
  OptionsWindow* w = open();
  auto* r1 = w->findChild<RichTextBox*>(QStringLiteral("R1"));
  auto* r2 = w->findChild<RichTextBox*>(QStringLiteral("R2"));
  ASSERT_NE(r1, nullptr);
  ASSERT_NE(r2, nullptr);
  // Both lie below the visible client area.
  EXPECT_EQ(r1->geometry(), QRect(16, 304, 353, 233));
  EXPECT_EQ(r2->geometry(), QRect(376, 304, 473, 233));
  // The window is 253 pixels high and the boxes start at 304, so they are clipped away although
  // they exist.
  EXPECT_GE(r1->y(), w->height());
  r1->setText(QStringLiteral("Привет"));
  // Read straight after setText with no event processing between, so the mirroring has to happen
  // within that call.
  const QString source = r2->toPlainText();
  EXPECT_TRUE(source.startsWith(QStringLiteral("{\\rtf1"))) << source.toStdString();
  // The box keeps line breaks as one character each.
  QString expected = QString::fromStdString(DecodeToUtf8(CodePage::Cp1251, r1->toRtf()));
  expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(source.toStdString(), expected.toStdString());
}

// The hidden boxes below the client area are left out: Tab never leads to what cannot be seen.
TEST_F(OptionsWindowTest, FocusRunsPanelThenEachRowsCheckAndSwatchThenClose) {
  OptionsWindow* w = open();
  std::vector<QString> expected = {QStringLiteral("Picture1")};
  for (int i = 0; i < kChannelCount; ++i) {
    expected.push_back(QStringLiteral("Check(%1)").arg(i));
    expected.push_back(QStringLiteral("lbl11(%1)").arg(i));
  }
  expected.push_back(QStringLiteral("Command1"));
  QWidget* panel = w->findChild<QWidget*>(QStringLiteral("Picture1"));
  EXPECT_EQ(testing::TabOrder(panel), expected);

  // Pressing Tab goes the same way, round to the panel again.
  w->activateWindow();
  // QApplication::focusWidget() is null while no window of the application is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  panel->setFocus(Qt::TabFocusReason);
  std::vector<QString> visited;
  for (std::size_t n = 0; n < expected.size(); ++n) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    visited.push_back(focused->objectName());
    // The name is recorded before the key is pressed, so the last Tab leaves the closing button
    // and must land on the panel again.
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  EXPECT_EQ(visited, expected);
  EXPECT_EQ(QApplication::focusWidget(), panel);
}

TEST_F(OptionsWindowTest, SpaceEnterAndReturnOnAFocusedSwatchChooseItsColour) {
  OptionsWindow* w = open();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  // Qt reports the main Return key and the keypad's Enter as different keys, so both need their
  // own case.
  const struct {
    Qt::Key key;
    int row;
    QColor answer;
  } cases[] = {
      {Qt::Key_Space, 2, QColor(10, 20, 30)},
      {Qt::Key_Return, 4, QColor(40, 50, 60)},
      {Qt::Key_Enter, 7, QColor(70, 80, 90)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    QLabel* target = swatch(w, c.row);
    target->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(target->hasFocus());
    const int calls = answers_.colourCalls;
    answers_.colourAnswer = c.answer;
    QTest::keyClick(target, c.key);
    EXPECT_EQ(answers_.colourCalls, calls + 1);
    EXPECT_EQ(swatchColour(w, c.row), c.answer);
    EXPECT_EQ(nameColour(w, c.row), c.answer);
    // Column 1 holds red as decimal text, for example "10" for the first case.
    EXPECT_EQ(settings_.at(c.row, 1), std::to_string(c.answer.red()));
  }

  // Other keys choose nothing.
  const int calls = answers_.colourCalls;
  swatch(w, 0)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(swatch(w, 0), Qt::Key_A);
  QTest::keyClick(swatch(w, 0), Qt::Key_Escape);
  EXPECT_EQ(answers_.colourCalls, calls);
}

TEST_F(OptionsWindowTest, AFocusedSwatchShowsAFocusFrame) {
  OptionsWindow* w = open();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  QLabel* target = swatch(w, 1);
  // Focus starts on the same row's check box, so the first picture shows the swatch without focus
  // and a single Tab then reaches it.
  check(w, 1)->setFocus(Qt::TabFocusReason);
  const QImage unfocused = target->grab().toImage();
  QTest::keyClick(check(w, 1), Qt::Key_Tab);
  ASSERT_TRUE(target->hasFocus());
  EXPECT_NE(target->grab().toImage(), unfocused);
}

// The check boxes have no text of their own and the swatches none at all; screen readers read these.
TEST_F(OptionsWindowTest, ChecksAndSwatchesCarryTheChannelNames) {
  OptionsWindow* w = open();
  for (int i = 0; i < kChannelCount; ++i) {
    SCOPED_TRACE(i);
    const QString channel =
        QString::fromUtf8(ChannelTable[i].name.data(), static_cast<qsizetype>(ChannelTable[i].name.size()));
    EXPECT_EQ(check(w, i)->accessibleName(), channel);
    // The prefix, Russian for "Colour: ", keeps the swatch apart from the check box, which carries
    // the bare channel name.
    EXPECT_EQ(swatch(w, i)->accessibleName(), QStringLiteral("Цвет: ") + channel);
    // Asks through Qt's accessibility interface, the route a screen reader takes, and not just the
    // property set on the widget.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(check(w, i));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), channel);
  }
}

}  // namespace
}  // namespace ravenlog
