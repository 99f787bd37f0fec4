#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/channels.h"
#include "conversion/log_follower.h"
#include "load/log_load.h"
#include "rtf/document.h"

namespace ravenlog {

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
