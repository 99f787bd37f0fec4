#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>

namespace ravenlog {

// A colour as its red, green and blue bytes. Formats that pack it into one number (RTF's colour
// table order and Qt's QRgb, both 0xRRGGBB) convert at their edge.
struct Colour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  // From 0xRRGGBB; a top byte (such as QRgb's alpha) is ignored.
  static constexpr Colour FromRgb(std::uint32_t rgb) {
    return Colour{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                  static_cast<std::uint8_t>(rgb)};
  }
  // As 0xRRGGBB.
  constexpr std::uint32_t rgb() const {
    return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | std::uint32_t{blue};
  }

  auto operator<=>(const Colour&) const = default;  // NOLINT(modernize-use-nullptr): clang-tidy 14 misreads it
};

// Writes "#rrggbb", for messages and test output.
std::ostream& operator<<(std::ostream& out, Colour colour);

}  // namespace ravenlog
