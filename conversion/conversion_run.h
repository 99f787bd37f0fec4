#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/byte_buffer.h"
#include "common/file_errors.h"
#include "conversion/channels.h"

namespace ravenlog {

// What the conversion needs of a progress bar. The window passes its real bar, tests a recorder.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void setMaximum(float maximum) = 0;
  virtual float maximum() const = 0;
  virtual void setValue(float value) = 0;
};

// A sink that only remembers the maximum.
class NullProgress final : public ProgressSink {
 public:
  void setMaximum(float maximum) override { maximum_ = maximum; }
  float maximum() const override { return maximum_; }
  void setValue(float) override {}

 private:
  float maximum_ = 0;
};

// The body of the document and the line count of one run.
struct ConversionResult {
  std::string body;
  std::size_t lineCount = 0;
  bool formatFailure = false;
  std::size_t failedLine = 0;  // 1-based number of the line that failed the format test
};

// Converts a log held in memory (Windows-1251 bytes). Both passes work on this one snapshot;
// large logs are split at line ends and worked on by several threads, with the same result and
// the same sequence of bar values as one thread would give.
ConversionResult ConvertLogBytes(std::string_view log, const ChannelSettings& settings, ProgressSink& progress);

// A finished document, or the reason why the log could not be read or converted (a lack of memory
// among them).
struct LogDocument {
  ByteBuffer rtf;  // always a complete document; on a read failure it shows the reason
  std::size_t lineCount = 0;
  std::optional<FileFailure> readFailure;
};

// The whole conversion of the main window's button: reads the file once, converts it and wraps the
// body in the document. pathUtf8 is the path as the info line shows it.
LogDocument ConvertLogFile(const std::filesystem::path& file, std::string_view pathUtf8,
                           const ChannelSettings& settings, ProgressSink& progress);

}  // namespace ravenlog
