#include "ui/windows/main_window_layout.h"

namespace ravenlog {

MainWindowGeometry DesignMainWindowGeometry() {
  MainWindowGeometry g;
  g.view = {120, 120, 13575, 7695};
  g.progressBar = {120, 7800, 13575, 270};
  g.openButton = {120, 8040, 3135, 495};
  g.optionsButton = {6000, 8040, 2535, 495};
  g.aboutButton = {8640, 8040, 2415, 495};
  g.quitButton = {11160, 8040, 2415, 495};
  return g;
}

MainWindowLayout LayoutMainWindow(float outerWidth, float outerHeight, const MainWindowGeometry& current,
                                  const ControlRounding& rounding, float findBarHeight) {
  MainWindowLayout out{current, 0, {}};
  MainWindowGeometry& g = out.geometry;
  // Gives a control a value and keeps what it then holds, as the toolkit would report it back.
  auto set = [&rounding](float& field, float value) { field = rounding ? rounding(value) : value; };
  // A size step: refused, and the layout ends, when the size would be negative.
  auto setSize = [&](float& field, float value) {
    if (value < 0.0f) return false;
    set(field, value);
    ++out.stepsApplied;
    return true;
  };
  auto setPlace = [&](float& field, float value) {
    set(field, value);
    ++out.stepsApplied;
  };

  if (!setSize(g.view.width, outerWidth - 400.0f)) return out;
  const bool findBarOpen = findBarHeight > 0.0f;
  if (!setSize(g.view.height, outerHeight - 1800.0f - (findBarOpen ? findBarHeight : 0.0f))) return out;
  if (!setSize(g.progressBar.width, outerWidth - 400.0f)) return out;
  if (findBarOpen) {
    TwipsRect& bar = out.findBar;
    set(bar.left, g.view.left);
    set(bar.top, g.view.top + g.view.height);
    set(bar.width, g.view.width);
    set(bar.height, findBarHeight);
    ++out.stepsApplied;
  }
  setPlace(g.progressBar.top, g.view.height + (findBarOpen ? out.findBar.height : 0.0f) + 200.0f);
  setPlace(g.openButton.top, g.progressBar.top + 400.0f);
  setPlace(g.aboutButton.top, g.progressBar.top + 400.0f);
  setPlace(g.quitButton.top, g.progressBar.top + 400.0f);
  setPlace(g.optionsButton.top, g.progressBar.top + 400.0f);
  setPlace(g.quitButton.left, g.progressBar.width - 2300.0f);
  setPlace(g.aboutButton.left, g.progressBar.width - 4800.0f);
  setPlace(g.optionsButton.left, g.progressBar.width - 7450.0f);
  return out;
}

MainWindowLayout LayoutMainWindowClient(float clientWidth, float clientHeight, const MainWindowGeometry& current,
                                        const ControlRounding& rounding, float findBarHeight) {
  return LayoutMainWindow(clientWidth + kRuleFrameWidth, clientHeight + kRuleFrameHeight, current, rounding,
                          findBarHeight);
}

TwipsSize MainWindowMinimumClientSize() {
  const MainWindowGeometry design = DesignMainWindowGeometry();
  // The rule puts "Опции" at the bar's width less 7450 and "О программе..." 115 twips after it;
  // "Чпок" keeps its designed place. Keep the same gap between "Чпок" and "Опции".
  constexpr float kButtonGap = 115.0f;
  const float openRight = design.openButton.left + design.openButton.width;
  const float barWidth = openRight + kButtonGap + 7450.0f;
  // Six lines of the view's font and its scroll bar's arrows.
  constexpr float kViewHeight = 1500.0f;
  return {barWidth + 400.0f - kRuleFrameWidth, kViewHeight + 1800.0f - kRuleFrameHeight};
}

}  // namespace ravenlog
