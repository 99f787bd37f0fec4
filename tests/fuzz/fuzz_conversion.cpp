// Any bytes as a chat log: the conversion must neither crash nor lose the document's frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "conversion/conversion_run.h"
#include "conversion/rtf_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view log(reinterpret_cast<const char*>(data), size);
  ravenlog::ChannelSettings settings;
  settings.setDefaults();
  if (size > 0) settings.at(data[0] % ravenlog::kChannelCount, 0) = "0";
  ravenlog::NullProgress progress;
  const ravenlog::ConversionResult result = ravenlog::ConvertLogBytes(log, settings, progress);
  const std::string document =
      ravenlog::BuildRtfDocument(log.substr(0, 64), result.lineCount, result.body, settings);
  // Escaping keeps the log's braces from closing the document early: outside escapes the depth
  // of the group never drops to zero before the trailer.
  int depth = 0;
  for (std::size_t i = 0; i < document.size(); ++i) {
    const char c = document[i];
    if (c == '\\') {
      ++i;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0 && i + 1 != document.size()) std::abort();
    }
  }
  if (depth != 0) std::abort();
  return 0;
}
