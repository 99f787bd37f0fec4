#include "ui/windows/main_window_layout.h"

#include <gtest/gtest.h>

namespace ravenlog {
namespace {

// The rule for an outer size of W x H twips: the view W - 400 by H - 1800, the bar W - 400 wide with
// its top 200 below the view's height, all four buttons' tops 400 below the bar's top, and the
// right-hand buttons' lefts the bar's width less 2300, 4800 and 7450. "Чпок" keeps its left.

// The designed window laid out for 14000 x 9000.
const MainWindowGeometry kLaidOut14000By9000{
    .view = {120, 120, 13600, 7200},
    .progressBar = {120, 7400, 13600, 270},
    .openButton = {120, 7800, 3135, 495},
    .optionsButton = {6150, 7800, 2535, 495},
    .aboutButton = {8800, 7800, 2415, 495},
    .quitButton = {11300, 7800, 2415, 495},
};

TEST(MainWindowLayout, DesignFiguresForAnOuterSizeOf14000By9000) {
  const MainWindowLayout layout = LayoutMainWindow(14000, 9000, DesignMainWindowGeometry());
  const MainWindowGeometry& g = layout.geometry;
  EXPECT_EQ(layout.stepsApplied, 11);
  EXPECT_EQ(g.view, kLaidOut14000By9000.view);
  EXPECT_EQ(g.progressBar, kLaidOut14000By9000.progressBar);
  EXPECT_EQ(g.openButton, kLaidOut14000By9000.openButton);
  EXPECT_EQ(g.optionsButton, kLaidOut14000By9000.optionsButton);
  EXPECT_EQ(g.aboutButton, kLaidOut14000By9000.aboutButton);
  EXPECT_EQ(g.quitButton, kLaidOut14000By9000.quitButton);
}

MainWindowGeometry WithViewWidth(MainWindowGeometry g, float width) {
  g.view.width = width;
  return g;
}

// A step that would make a width or height negative ends the layout; what came before stays.
TEST(MainWindowLayout, StopsAtTheFirstNegativeSize) {
  struct Case {
    const char* name;
    float width, height;
    int steps;
    MainWindowGeometry expected;
  };
  // Starting from a laid-out window, untouched fields are told apart from design values.
  const MainWindowGeometry& before = kLaidOut14000By9000;
  const Case cases[] = {
      {"height below 1800: only the view's width", 5000, 1799, 1, WithViewWidth(before, 4600)},
      {"height 0 (minimised)", 400, 0, 1, WithViewWidth(before, 0)},
      {"width below 400: nothing", 399, 9000, 0, before},
      {"both too small: nothing", 100, 100, 0, before},
      {"exactly 400 x 1800: everything",
       400,
       1800,
       11,
       {
           .view = {120, 120, 0, 0},
           .progressBar = {120, 200, 0, 270},
           .openButton = {120, 600, 3135, 495},
           .optionsButton = {-7450, 600, 2535, 495},
           .aboutButton = {-4800, 600, 2415, 495},
           .quitButton = {-2300, 600, 2415, 495},
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MainWindowLayout layout = LayoutMainWindow(c.width, c.height, before);
    EXPECT_EQ(layout.stepsApplied, c.steps);
    EXPECT_EQ(layout.geometry, c.expected);
  }
}

TEST(MainWindowLayout, ExactlyAtTheLimitGivesZeroSizesAndNegativeLefts) {
  const MainWindowGeometry g = LayoutMainWindow(400, 1800, DesignMainWindowGeometry()).geometry;
  EXPECT_EQ(g.view.width, 0);
  EXPECT_EQ(g.view.height, 0);
  EXPECT_EQ(g.progressBar.top, 200);
  EXPECT_EQ(g.openButton.top, 600);
  // Narrow windows push the right-hand buttons past the left edge; that is no failure.
  EXPECT_EQ(g.quitButton.left, -2300);
  EXPECT_EQ(g.aboutButton.left, -4800);
  EXPECT_EQ(g.optionsButton.left, -7450);
  EXPECT_EQ(g.openButton.left, 120);
}

TEST(MainWindowLayout, LaterStepsReadBackWhatTheControlsHold) {
  // Whole pixels of 15 twips: the view's height 7210 is held as 7215, the bar's top 7415 as 7410.
  const MainWindowGeometry g = LayoutMainWindow(14010, 9010, DesignMainWindowGeometry(), RoundToPixel).geometry;
  EXPECT_EQ(g.view.width, 13605);
  EXPECT_EQ(g.view.height, 7215);
  EXPECT_EQ(g.progressBar.width, 13605);
  EXPECT_EQ(g.progressBar.top, 7410);  // 7215 + 200 = 7415, held as 7410
  // 7410 + 400 = 7810, held as 7815, for all four buttons.
  EXPECT_EQ(g.openButton.top, 7815);
  EXPECT_EQ(g.optionsButton.top, 7815);
  EXPECT_EQ(g.aboutButton.top, 7815);
  EXPECT_EQ(g.quitButton.top, 7815);
  EXPECT_EQ(g.quitButton.left, 11310);  // 13605 - 2300 = 11305, held as 11310
  EXPECT_EQ(g.aboutButton.left, 8805);
  EXPECT_EQ(g.optionsButton.left, 6150);  // 6155 held as 6150
  EXPECT_EQ(g.openButton.left, 120);
}

TEST(MainWindowLayout, SinglePrecisionLikeTheControls) {
  // Fractional twips pass through unchanged when nothing rounds them.
  const MainWindowGeometry g = LayoutMainWindow(1000.5f, 2000.25f, DesignMainWindowGeometry()).geometry;
  EXPECT_FLOAT_EQ(g.view.width, 600.5f);
  EXPECT_FLOAT_EQ(g.view.height, 200.25f);
  EXPECT_FLOAT_EQ(g.optionsButton.left, 600.5f - 7450.0f);
}

// On the client area the rule counts the frame it was made for: the design's client size gives the
// design's view width and button row, 105 twips above the bottom.
TEST(MainWindowLayout, OnTheClientAreaTheDesignSizeGivesTheDesignButtonRow) {
  const MainWindowLayout layout = LayoutMainWindowClient(13800, 8640, DesignMainWindowGeometry());
  EXPECT_EQ(layout.stepsApplied, 11);
  EXPECT_EQ(layout.geometry.view.width, 13575);
  EXPECT_EQ(layout.geometry.openButton.top, 8040);
  EXPECT_EQ(layout.geometry.quitButton.top + layout.geometry.quitButton.height, 8535);
}

// At the minimum every control lies inside the client area and "Опции" keeps its gap to "Чпок".
TEST(MainWindowLayout, TheMinimumClientSizeKeepsTheControlsWholeAndApart) {
  const TwipsSize minimum = MainWindowMinimumClientSize();
  EXPECT_EQ(minimum.width, 11045);
  EXPECT_EQ(minimum.height, 2700);
  struct Case {
    const char* name;
    float narrower;
    float gap;
  };
  for (const Case& c : {Case{"at the minimum", 0, 115}, Case{"a twip narrower", 1, 114}}) {
    SCOPED_TRACE(c.name);
    const MainWindowLayout layout =
        LayoutMainWindowClient(minimum.width - c.narrower, minimum.height, DesignMainWindowGeometry());
    const MainWindowGeometry& g = layout.geometry;
    EXPECT_EQ(layout.stepsApplied, 11);
    EXPECT_EQ(g.optionsButton.left - (g.openButton.left + g.openButton.width), c.gap);
    EXPECT_EQ(g.view.height, 1500);
    EXPECT_LE(g.view.left + g.view.width, minimum.width);
    EXPECT_LE(g.quitButton.left + g.quitButton.width, minimum.width);
    EXPECT_LE(g.quitButton.top + g.quitButton.height, minimum.height);
    EXPECT_GE(g.aboutButton.left, g.optionsButton.left + g.optionsButton.width);
    EXPECT_GE(g.quitButton.left, g.aboutButton.left + g.aboutButton.width);
  }
}

}  // namespace
}  // namespace ravenlog
