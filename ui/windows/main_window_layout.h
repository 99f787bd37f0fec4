#pragma once

#include <functional>

#include "ui/widgets/twips.h"

namespace ravenlog {

// The places of the main window's controls, in twips.
struct MainWindowGeometry {
  TwipsRect view;
  TwipsRect progressBar;
  TwipsRect openButton;     // "Чпок"
  TwipsRect optionsButton;  // "Опции"
  TwipsRect aboutButton;    // "О программе..."
  TwipsRect quitButton;     // "Офф"
  bool operator==(const MainWindowGeometry&) const = default;
};

// The controls as designed, before the first layout.
MainWindowGeometry DesignMainWindowGeometry();

struct MainWindowLayout {
  MainWindowGeometry geometry;
  // 0 to 11, 12 with the find bar open; fewer when a step would set a negative width or height
  int stepsApplied = 0;
  TwipsRect findBar;  // between the view and the progress bar, when open and laid out
};

// What a control holds after it was given a value in twips (the window passes rounding to whole
// pixels). The identity keeps the values exact.
using ControlRounding = std::function<float(float)>;

// Lays the main window out for an outer size of outerWidth x outerHeight twips (frame and title
// bar included), starting from what the controls hold now. Later steps read back what the earlier
// ones left in the controls, after rounding. Stops at the first step that would set a negative
// width or height; the steps before it stay in effect. Single precision throughout.
// An open find bar (findBarHeight > 0) takes that much of the view's height, right below it, as
// wide as the view; the controls below keep their places. Closed, it is left alone.
MainWindowLayout LayoutMainWindow(float outerWidth, float outerHeight, const MainWindowGeometry& current,
                                  const ControlRounding& rounding = {}, float findBarHeight = 0.0f);

// The frame the rule above was made for, in twips: borders across, title bar and borders down.
// With it, the design's client size gives the design's view width and button row.
inline constexpr float kRuleFrameWidth = 175.0f;
inline constexpr float kRuleFrameHeight = 600.0f;

// The rule for a client area of clientWidth x clientHeight twips, whatever frame the window
// manager draws (or none): the controls keep the same margins to the client's edges everywhere.
MainWindowLayout LayoutMainWindowClient(float clientWidth, float clientHeight, const MainWindowGeometry& current,
                                        const ControlRounding& rounding = {}, float findBarHeight = 0.0f);

struct TwipsSize {
  float width = 0;
  float height = 0;
};

// The smallest client area at which the rule leaves every control whole, inside the client area
// and apart from the others: "Опции" keeps its gap to "Чпок", and the view a few lines of height.
TwipsSize MainWindowMinimumClientSize();

}  // namespace ravenlog
