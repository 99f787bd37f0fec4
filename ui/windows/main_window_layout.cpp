#include "ui/windows/main_window_layout.h"

namespace ravenlog {

MainWindowGeometry DesignMainWindowGeometry() {
  MainWindowGeometry g;
  g.rtf = {120, 120, 13575, 7695};
  g.pro = {120, 7800, 13575, 270};
  g.cmdOK = {120, 8040, 3135, 495};
  g.command3 = {6000, 8040, 2535, 495};
  g.command2 = {8640, 8040, 2415, 495};
  g.command1 = {11160, 8040, 2415, 495};
  return g;
}

MainWindowLayout LayoutMainWindow(float outerWidth, float outerHeight, const MainWindowGeometry& current,
                                  const ControlRounding& rounding) {
  MainWindowLayout out{current, 0};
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

  if (!setSize(g.rtf.width, outerWidth - 400.0f)) return out;
  if (!setSize(g.rtf.height, outerHeight - 1800.0f)) return out;
  if (!setSize(g.pro.width, outerWidth - 400.0f)) return out;
  setPlace(g.pro.top, g.rtf.height + 200.0f);
  setPlace(g.cmdOK.top, g.pro.top + 400.0f);
  setPlace(g.command2.top, g.pro.top + 400.0f);
  setPlace(g.command1.top, g.pro.top + 400.0f);
  setPlace(g.command3.top, g.pro.top + 400.0f);
  setPlace(g.command1.left, g.pro.width - 2300.0f);
  setPlace(g.command2.left, g.pro.width - 4800.0f);
  setPlace(g.command3.left, g.pro.width - 7450.0f);
  return out;
}

}  // namespace ravenlog
