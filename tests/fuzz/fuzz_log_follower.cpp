// Any bytes as a chat log, taken in pieces of any size: the follower must write what the
// whole-file conversion writes, and count the same lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "conversion/conversion_run.h"
#include "conversion/log_follower.h"
#include "conversion/rtf_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the pieces' size and a hidden channel.
  const std::size_t piece = data[0] % 16 + 1;
  const std::string_view log(reinterpret_cast<const char*>(data) + 1, size - 1);
  ravenlog::ChannelSettings settings;
  settings.setDefaults();
  settings.at(data[0] / 16 % ravenlog::kChannelCount, 0) = "0";
  ravenlog::NullProgress progress;
  const ravenlog::ConversionResult whole = ravenlog::ConvertLogBytes(log, settings, progress);

  ravenlog::LogFollower follower(settings);
  std::string body;
  for (std::size_t at = 0; at < log.size(); at += piece) {
    follower.feed(log.substr(at, piece), body);
    if (follower.offset() != std::min(log.size(), at + piece)) std::abort();
  }
  follower.finish(body);
  const std::size_t message = whole.formatFailure ? ravenlog::FormatFailureBody().size() : 0;
  if (body != std::string_view(whole.body).substr(message)) std::abort();
  if (follower.lineCount() != whole.lineCount || follower.failed() != whole.formatFailure) std::abort();
  if (whole.formatFailure && follower.failedLine() != whole.failedLine) std::abort();
  return 0;
}
