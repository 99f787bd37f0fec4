#pragma once

#include <cmath>

namespace ravenlog {

// Window geometry is designed in twips; 15 twips make one device-independent pixel, so the windows
// keep their proportions on high-DPI screens (Qt scales device-independent pixels).
inline constexpr float kTwipsPerPixel = 15.0f;

// Twips to the nearest device-independent pixel.
inline int TwipsToPx(float twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

inline float PxToTwips(int px) { return static_cast<float>(px) * kTwipsPerPixel; }

// What a control holds after being given a position or size in twips: whole pixels.
inline float RoundToPixel(float twips) { return PxToTwips(TwipsToPx(twips)); }

// A control's place and size in twips.
struct TwipsRect {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  bool operator==(const TwipsRect&) const = default;
};

}  // namespace ravenlog
