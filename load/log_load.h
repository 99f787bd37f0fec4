#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/file_errors.h"
#include "common/file_read.h"
#include "conversion/channels.h"
#include "conversion/conversion_run.h"
#include "conversion/log_follower.h"
#include "rtf/document.h"

namespace ravenlog {

struct LoadOptions {
  // Log bytes converted and read at once by one thread; only a few such parts are alive at a time,
  // so the log, its RTF and the model are never all held whole.
  std::size_t partBytes = std::size_t{512} << 10;
  // The first part, done alone so that the first screen shows at once.
  std::size_t firstPartBytes = std::size_t{48} << 10;
  // Set from another thread to stop the run; it then ends soon with `cancelled`.
  const std::atomic<bool>* cancel = nullptr;
  // Called on the run's thread with the first paragraphs of the document, before the rest is read.
  std::function<void(rtf::Document)> firstScreen;
};

// A read log, or the document that says why it could not be read.
struct LoadedLog {
  rtf::Document document;  // as rtf::ReadRtf of ConvertLogFile's document would give it
  std::size_t lineCount = 0;
  std::optional<FileFailure> readFailure;
  bool cancelled = false;
  // Where following the log goes on: the state of the scan after the last byte read.
  LogFollower::State follow;
  FileId file;
  // The paragraphs at the end of the document that show the last line, when it had no line end:
  // once that line is complete, following converts it anew in their place.
  std::size_t unfinishedLineParagraphs = 0;
  bool unfinishedLine = false;
};

// Reads, converts and reads back a log in parts, on the calling thread and a few helpers: the
// same document, line count and bar values (through progress) as ConvertLogFile followed by
// rtf::ReadRtf, in a fraction of the memory. pathUtf8 is the path as the info line shows it.
LoadedLog LoadLog(const std::filesystem::path& file, std::string_view pathUtf8, const ChannelSettings& settings,
                  ProgressSink& progress, const LoadOptions& options = {});

}  // namespace ravenlog
