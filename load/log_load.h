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

// Following a loaded log: what the bytes the game appends change in the document, converted as the
// whole-file conversion would convert them. Lines without their line end yet wait.
class LogTail {
 public:
  LogTail(const LoadedLog& loaded, std::string pathUtf8, const ChannelSettings& settings);

  struct Change {
    bool reload = false;                    // a format failure: the whole-file conversion shows it
    std::size_t dropParagraphs = 0;         // at the end, before appending: an unfinished line shown
    rtf::Document appended;                 // the paragraphs to add at the end
    std::optional<rtf::Document> infoLine;  // the new first paragraph, when the count changed
    bool empty() const { return !reload && !infoLine && dropParagraphs == 0 && appended.paragraphCount() == 0; }
  };
  // Takes the next bytes of the log (from offset() on).
  Change take(std::string_view bytes);

  std::uint64_t offset() const { return follower_.offset(); }
  std::size_t lineCount() const { return shownLines_; }
  const FileId& file() const { return file_; }

  // Applies a change to a document, as the view does to its own.
  static void Apply(rtf::Document& document, const Change& change);

 private:
  std::string pathUtf8_;
  ChannelSettings settings_;
  LogFollower follower_;
  FileId file_;
  std::size_t shownLines_;
  std::size_t unfinishedParagraphs_;
  bool unfinishedShown_;
};

// The document of the lines a follower converted: the paragraphs of body RTF, as ReadRtf of a
// document with that body after its header gives them, the empty one before the first \par left out.
rtf::Document ReadBody(std::string_view body, const ChannelSettings& settings);

// The info line alone as a one-paragraph document.
rtf::Document InfoLineDocument(std::string_view pathUtf8, std::size_t lineCount, const ChannelSettings& settings);

}  // namespace ravenlog
