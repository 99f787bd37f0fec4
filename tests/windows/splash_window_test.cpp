#include "ui/windows/splash_window.h"

#include <QDir>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include "tests/windows/window_test_support.h"
#include "ui/view/rich_text_view.h"
#include "ui/windows/main_window.h"

namespace ravenlog {
namespace {

using testing::TopLevel;

class SplashWindowTest : public testing::WindowTest {
 protected:
  // Shown and exposed, or already gone: a short interval may end the splash before the window
  // system exposes it (at once offscreen, later on Windows), so it is watched through a QPointer
  // taken before the wait.
  QPointer<SplashWindow> start(int intervalMs) {
    QPointer<SplashWindow> splash = new SplashWindow(context(), intervalMs);
    splash->show();
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return splash.isNull() || (splash->windowHandle() != nullptr && splash->windowHandle()->isExposed());
    }));
    return splash;
  }
  // A click routed by the window system to whatever lies at pos.
  static void clickAt(SplashWindow* splash, QPoint pos) {
    QTest::mouseClick(splash->windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
  }
};

TEST_F(SplashWindowTest, LoadsTheSettingsBeforeAnythingElse) {
  writeColourFile({"255", "128", "0", "0"});
  auto* splash = new SplashWindow(context(), 60000);
  // Loaded in the constructor, before the window is shown.
  EXPECT_EQ(settings_.at(0, 1), "255");
  EXPECT_EQ(settings_.at(0, 0), "0");
  EXPECT_EQ(settings_.at(1, 0), "1");  // defaults for the rows the file lacks
  delete splash;
}

TEST_F(SplashWindowTest, CreatesAnEmptyColourFileWhenMissing) {
  auto* splash = new SplashWindow(context(), 60000);
  EXPECT_TRUE(std::filesystem::exists(colourFile()));
  EXPECT_EQ(colourFileBytes(), "");
  delete splash;
}

TEST_F(SplashWindowTest, IsABorderlessSplashOfThePictureSize) {
  SplashWindow* splash = start(60000);
  EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(splash->windowType(), Qt::SplashScreen);  // no task-bar button
  // No title bar shows it; task switchers and screen readers name the window by it.
  EXPECT_EQ(splash->windowTitle(), QStringLiteral("Читалка лога для игры Ravenmoor (1.3)"));
  // The click area is for the mouse alone; the splash goes by itself anyway.
  auto* area = splash->findChild<QWidget*>(QStringLiteral("Label1"));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(splash->size(), QSize(567, 423));
  // The title picture is drawn: a dark card with a pale moon in its upper-left part.
  const QImage shown = splash->grab().toImage();
  EXPECT_LT(shown.pixelColor(300, 20).lightness(), 60);
  EXPECT_GT(shown.pixelColor(92, 22).lightness(), 160);
}

TEST_F(SplashWindowTest, TimerGivesWayToTheMainWindowOnce) {
  constexpr int kIntervalMs = 30;
  auto* created = new SplashWindow(context(), kIntervalMs);
  const QPointer<QTimer> timer = created->findChild<QTimer*>(QStringLiteral("Timer1"));
  ASSERT_FALSE(timer.isNull());
  created->show();
  QPointer<SplashWindow> splash = created;
  ASSERT_TRUE(QTest::qWaitFor([] { return !TopLevel<MainWindow>().empty(); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 5000));
  // "Once": a second tick needs a timer, and the timer went with the splash.
  EXPECT_TRUE(timer.isNull());
  QCoreApplication::processEvents();
  ASSERT_EQ(TopLevel<MainWindow>().size(), 1u);
  EXPECT_TRUE(TopLevel<MainWindow>()[0]->isVisible());
}

TEST_F(SplashWindowTest, ClickInTheUpperLeftAreaLeavesAtOnceAndTheTimerNeverFires) {
  // Long enough that the click comes first even where exposing a window takes a while (Wine).
  constexpr int kIntervalMs = 1000;
  const QPoint inside[] = {{8, 8}, {90, 60}, {176, 128}};
  for (const QPoint& pos : inside) {
    SCOPED_TRACE(pos.x());
    QPointer<SplashWindow> splash = start(kIntervalMs);
    ASSERT_FALSE(splash.isNull()) << "the splash ended before it could be clicked";
    const QPointer<QTimer> timer = splash->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_FALSE(timer.isNull());
    clickAt(splash, pos);
    ASSERT_EQ(TopLevel<MainWindow>().size(), 1u);
    EXPECT_TRUE(TopLevel<MainWindow>()[0]->isVisible());
    // The timer never fires: stopped at the click, and gone with the splash.
    EXPECT_TRUE(timer.isNull() || !timer->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return splash.isNull(); }, 5000));
    EXPECT_TRUE(timer.isNull());
    EXPECT_EQ(TopLevel<MainWindow>().size(), 1u);
    testing::CloseAllWindows();
  }
}

TEST_F(SplashWindowTest, ClickOutsideTheUpperLeftAreaChangesNothing) {
  SplashWindow* splash = start(60000);
  const QPoint outside[] = {{7, 20}, {177, 20}, {20, 129}, {300, 300}, {560, 420}};
  for (const QPoint& pos : outside) clickAt(splash, pos);
  QCoreApplication::processEvents();
  EXPECT_TRUE(TopLevel<MainWindow>().empty());
  EXPECT_TRUE(splash->isVisible());
}

TEST_F(SplashWindowTest, LeavingTwiceOnlyRaisesTheMainWindow) {
  SplashWindow* splash = start(60000);
  splash->leave();
  MainWindow* first = splash->mainWindow();
  ASSERT_NE(first, nullptr);
  splash->leave();  // as when the tick and the click both arrive
  EXPECT_EQ(TopLevel<MainWindow>().size(), 1u);
  EXPECT_EQ(splash->mainWindow(), first);
}

// `ravenlog FILE`: the splash shows first, then gives way, long before its interval, to the main
// window with the log in it.
TEST_F(SplashWindowTest, AStartLogGivesWayAsSoonAsItsDocumentIsShown) {
  const QString log = QString::fromStdString(testing::FixtureLog("channels.doc"));
  auto* splash = new SplashWindow(context(), 600000);
  splash->openAtStart(log);
  QPointer<SplashWindow> alive = splash;
  splash->show();
  // No wait for the splash to be exposed: it may be gone by then.
  EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }));
  const std::vector<MainWindow*> main = TopLevel<MainWindow>();
  ASSERT_EQ(main.size(), 1u);
  EXPECT_TRUE(main[0]->isVisible());
  EXPECT_EQ(main[0]->currentLog(), log);
  auto* view = main[0]->findChild<RichTextView*>(QStringLiteral("RTF"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(rtf::ParagraphUtf8(view->document(), 0),
            "Файл: " + QDir::toNativeSeparators(log).toStdString() + " Строк: 8 ");
}

// A click before the log could start: the main window comes at once and opens the log itself.
TEST_F(SplashWindowTest, AClickBeforeTheStartLogStillOpensIt) {
  const QString log = QString::fromStdString(testing::FixtureLog("channels.doc"));
  auto* splash = new SplashWindow(context(), 600000);
  splash->openAtStart(log);
  splash->leave();  // before it was ever painted
  testing::RunDeferredDeletes();
  const std::vector<MainWindow*> main = TopLevel<MainWindow>();
  ASSERT_EQ(main.size(), 1u);
  EXPECT_TRUE(main[0]->isVisible());
  EXPECT_EQ(main[0]->currentLog(), log);
}

}  // namespace
}  // namespace ravenlog
