/*
 * Works out what newly appended log bytes change in a document already shown, and applies it. The
 * follower resumes from the load's scan state; take() turns the lines it completes into a Change,
 * and Apply() edits the document by paragraphs. Changes must be applied in the order they were
 * taken, since each counts paragraphs from the current end.
 */
#include "load/log_tail.h"

#include <algorithm>
#include <utility>

#include "conversion/rtf_document.h"
#include "rtf/reader.h"

namespace ravenlog {
namespace {

// Drops the last paragraphs of doc, from `count` on.
void KeepParagraphs(rtf::Document& doc, std::size_t count) {
  rtf::ReplaceParagraphs(doc, count, doc.paragraphCount(), rtf::Document{}, 0, 0);
}

}  // namespace

LogTail::LogTail(const LoadedLog& loaded, std::string pathUtf8, const ChannelSettings& settings)
    : pathUtf8_(std::move(pathUtf8)),
      settings_(settings),
      follower_(settings, loaded.follow),
      file_(loaded.file),
      shownLines_(loaded.lineCount),
      unfinishedParagraphs_(loaded.unfinishedLineParagraphs),
      unfinishedShown_(loaded.unfinishedLine) {}

LogTail::Change LogTail::take(std::string_view bytes) {
  Change change;
  const bool failedBefore = follower_.failed();
  const std::size_t linesBefore = follower_.lineCount();
  std::string body;
  follower_.feed(bytes, body);
  if (follower_.lineCount() == linesBefore) return change;  // nothing complete yet
  // Only the first failure asks for a reload; after it, lines only count, so just the info line
  // changes.
  if (follower_.failed() && !failedBefore) {
    change.reload = true;
    return change;
  }
  // The unfinished line the load showed is complete now, and converted anew with the rest.
  if (unfinishedShown_) {
    change.dropParagraphs = unfinishedParagraphs_;
    unfinishedShown_ = false;
    unfinishedParagraphs_ = 0;
  }
  if (!body.empty()) change.appended = ReadBody(body, settings_);
  // The follower starts without the unfinished line that shownLines_ already counts: with 10 lines
  // shown it starts at 9, so completing that line gives 10 and the info line stays.
  if (follower_.lineCount() != shownLines_) {
    shownLines_ = follower_.lineCount();
    change.infoLine = InfoLineDocument(pathUtf8_, shownLines_, settings_);
  }
  return change;
}

void LogTail::Apply(rtf::Document& document, const Change& change) {
  // Capped at the paragraph count, so the unsigned subtraction cannot wrap.
  const std::size_t keep = document.paragraphCount() - std::min(change.dropParagraphs, document.paragraphCount());
  rtf::ReplaceParagraphs(document, keep, document.paragraphCount(), change.appended, 0,
                         change.appended.paragraphCount());
  if (change.infoLine) rtf::ReplaceParagraphs(document, 0, 1, *change.infoLine, 0, 1);
}

rtf::Document ReadBody(std::string_view body, const ChannelSettings& settings) {
  std::string rtf = BuildRtfHeader(settings);
  rtf += body;
  rtf += kRtfTrailer;
  rtf::Document doc = rtf::ReadRtf(rtf);
  rtf::ReplaceParagraphs(doc, 0, 1, rtf::Document{}, 0, 0);
  return doc;
}

rtf::Document InfoLineDocument(std::string_view pathUtf8, std::size_t lineCount, const ChannelSettings& settings) {
  rtf::Document doc =
      rtf::ReadRtf(BuildRtfHeader(settings) + BuildInfoLine(pathUtf8, lineCount) + std::string(kRtfTrailer));
  // The info line's own \par and the trailer's begin further paragraphs; only the first is wanted.
  KeepParagraphs(doc, 1);
  return doc;
}

}  // namespace ravenlog
