/*
 * Checks the packing of colours into integers, their ordering and their printed form.
 */
#include "common/colour.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ravenlog {
namespace {

TEST(Colour, ConvertsToAndFromRgbPackingIgnoringTheTopByte) {
  // packed and back differ where the top byte is set: 0xFF0A141E gives 10, 20, 30 and returns as
  // 0x0A141E.
  const struct {
    std::uint32_t packed;
    Colour colour;
    std::uint32_t back;
  } cases[] = {
      {0x000000, {0, 0, 0}, 0x000000},         {0xFF0000, {255, 0, 0}, 0xFF0000},
      {0x00FF00, {0, 255, 0}, 0x00FF00},       {0x0000FF, {0, 0, 255}, 0x0000FF},
      {0x010203, {1, 2, 3}, 0x010203},         {0xFF0A141E, {10, 20, 30}, 0x0A141E},  // QRgb's alpha
      {0x80FFFFFF, {255, 255, 255}, 0xFFFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Colour::FromRgb(c.packed), c.colour) << std::hex << c.packed;
    EXPECT_EQ(c.colour.rgb(), c.back) << c.colour;
  }
}

TEST(Colour, ComparesByRedThenGreenThenBlueAndPrintsAsHex) {
  // The smaller red wins although green and blue are larger.
  EXPECT_LT((Colour{1, 255, 255}), (Colour{2, 0, 0}));
  EXPECT_LT((Colour{1, 2, 255}), (Colour{1, 3, 0}));
  EXPECT_EQ((Colour{7, 8, 9}), (Colour{7, 8, 9}));
  std::ostringstream text;
  // The 1 must print as "01", keeping two digits for each component.
  text << Colour{255, 128, 1};
  EXPECT_EQ(text.str(), "#ff8001");
}

}  // namespace
}  // namespace ravenlog
