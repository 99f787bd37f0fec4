// The main window's layout rule with the find bar open: the bar takes its height from the view,
// right below it; everything else keeps its place.
#include <gtest/gtest.h>

#include "ui/windows/main_window_layout.h"

namespace ravenlog {
namespace {

TEST(MainWindowLayoutWithFindBar, TheBarTakesItsHeightFromTheView) {
  const MainWindowLayout closed = LayoutMainWindow(14000, 9000, DesignMainWindowGeometry());
  struct Case {
    const char* name;
    float width, height, bar;
    ControlRounding rounding;
    int steps;
    TwipsRect view, findBar;
  };
  const Case cases[] = {
      {"open", 14000, 9000, 450, {}, 12, {120, 120, 13600, 6750}, {120, 6870, 13600, 450}},
      {"whole pixels read back",
       14010,
       9010,
       452,
       RoundToPixel,
       12,
       {120, 120, 13605, 6765},
       {120, 6885, 13605, 450}},
      {"no room for the view: the layout stops at its height",
       14000,
       2200,
       450,
       {},
       1,
       {120, 120, 13600, closed.geometry.view.height},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MainWindowLayout open = LayoutMainWindow(c.width, c.height, closed.geometry, c.rounding, c.bar);
    EXPECT_EQ(open.stepsApplied, c.steps);
    EXPECT_EQ(open.geometry.view, c.view);
    EXPECT_EQ(open.findBar, c.findBar);
    if (c.steps < 12) continue;
    // Below the bar nothing moves: the bar and the buttons are where the closed layout puts them.
    const MainWindowLayout without = LayoutMainWindow(c.width, c.height, closed.geometry, c.rounding);
    MainWindowGeometry expected = without.geometry;
    expected.view = c.view;
    EXPECT_EQ(open.geometry, expected);
    if (!c.rounding) {
      EXPECT_EQ(open.findBar.top + open.findBar.height + 80, open.geometry.progressBar.top);
    }
  }
  // Closed, or of no height, it is the rule as it always was.
  EXPECT_EQ(LayoutMainWindow(14000, 9000, DesignMainWindowGeometry(), {}, 0).geometry, closed.geometry);
  EXPECT_EQ(closed.stepsApplied, 11);
  EXPECT_EQ(closed.findBar, TwipsRect{});
}

}  // namespace
}  // namespace ravenlog
