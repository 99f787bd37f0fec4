/*
 * Writes a colour as text; the eight bytes hold "#", six digits and the terminator.
 */
#include "common/colour.h"

#include <cstdio>
#include <ostream>

namespace ravenlog {

std::ostream& operator<<(std::ostream& out, Colour colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(colour.rgb()));
  return out << text;
}

}  // namespace ravenlog
