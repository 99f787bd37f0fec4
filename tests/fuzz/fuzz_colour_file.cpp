// Any bytes as a hand-edited "color.ini": parsing must store at most eleven rows and the values
// that the options window shows must stay in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/colour_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ravenlog::ChannelSettings settings;
  ravenlog::ParseChannelSettings(settings, std::string_view(reinterpret_cast<const char*>(data), size));
  for (int row = 0; row < ravenlog::kChannelCount; ++row) {
    for (int column = 1; column <= 3; ++column) {
      const int value = ravenlog::ComponentForDisplay(settings.at(row, column));
      if (value < 0 || value > 255) std::abort();
    }
    (void)settings.shown(static_cast<ravenlog::Channel>(row));
  }
  return 0;
}
