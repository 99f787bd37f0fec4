#include "conversion/conversion_run.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/file_read.h"
#include "common/parallel.h"
#include "common/platform.h"
#include "common/rtf_escape.h"
#include "conversion/line_ends.h"
#include "conversion/rtf_document.h"

namespace ravenlog {
namespace {

// Splits a log into lines (line_ends.h), and counts, per line, the characters that escaping will
// add.
class LineReader {
 public:
  LineReader(const char* begin, const char* end) : p_(begin), end_(end) {}

  bool next(std::string_view& line, std::size_t& specials) {
    if (p_ == end_) return false;
    specials = 0;
    const char* lineEnd = detail::ScanLine(p_, end_, specials);
    line = std::string_view(p_, static_cast<std::size_t>(lineEnd - p_));
    p_ = lineEnd == end_ ? end_ : line_ends::PastLineEnd(lineEnd, end_);
    return true;
  }

 private:
  const char* p_;
  const char* end_;
};

// One entry of the line table: a view into the log, or nothing for a hidden line.
struct LineEntry {
  const char* text;
  std::size_t length;
  Channel channel;
  bool shown;
};

// A stretch of the log that begins at a line start and ends after a line end (or at the end).
struct Chunk {
  const char* begin;
  const char* end;
  std::size_t firstLine = 0;  // 0-based index of its first line in the whole log
  std::size_t lines = 0;
  std::size_t converted = 0;  // lines that passed the format test before a failure or the end
  bool failed = false;
  std::size_t bodySize = 0;  // of its converted lines
  char* out = nullptr;       // where its part of the body goes
};

std::vector<Chunk> SplitAtLineEnds(std::string_view log, unsigned parts) {
  std::vector<Chunk> chunks;
  for (const std::string_view piece : line_ends::CutAtLineEnds(log, parts)) {
    chunks.push_back(Chunk{piece.data(), piece.data() + piece.size()});
  }
  return chunks;
}

// The second pass over one chunk: classify and filter its lines into the line table.
void ConvertChunk(Chunk& chunk, const std::array<bool, kChannelCount>& shown, LineEntry* table) {
  LineReader reader(chunk.begin, chunk.end);
  std::string_view line;
  std::size_t specials = 0;
  std::size_t bodySize = 0;
  std::size_t index = 0;
  while (index < chunk.lines && reader.next(line, specials)) {
    if (line.empty() || line.front() != '{') {
      chunk.failed = true;
      break;
    }
    const std::string_view code = line.substr(1, 2);
    const std::string_view text = line.size() > 4 ? line.substr(4) : std::string_view();
    const Channel channel = ChannelForCode(code);
    LineEntry& entry = table[index];
    entry.shown = shown[ChannelIndex(channel)];
    if (entry.shown) {
      // Specials in the code and the unexamined character are not part of the text.
      std::size_t headSpecials = 0;
      for (char c : line.substr(0, line.size() - text.size())) headSpecials += detail::IsRtfSpecial(c);
      entry.text = text.data();
      entry.length = text.size();
      entry.channel = channel;
      const ChannelInfo& info = InfoOf(channel);
      bodySize += info.prefix.size() + text.size() + specials - headSpecials + info.suffix.size();
    }
    ++index;
  }
  chunk.converted = index;
  chunk.bodySize = bodySize;
}

void JoinChunk(const Chunk& chunk, const LineEntry* table) {
  char* out = chunk.out;
  for (std::size_t i = 0; i < chunk.converted; ++i) {
    const LineEntry& entry = table[i];
    if (!entry.shown) continue;
    const ChannelInfo& info = InfoOf(entry.channel);
    std::memcpy(out, info.prefix.data(), info.prefix.size());
    out += info.prefix.size();
    out = detail::CopyEscaped(out, entry.text, entry.text + entry.length);
    std::memcpy(out, info.suffix.data(), info.suffix.size());
    out += info.suffix.size();
  }
}

// Where the body goes: into a complete document (frame given) or on its own.
struct DocumentFrame {
  std::string_view pathUtf8;
  const ChannelSettings* settings;
};

// The first pass only counts: the lines of every chunk and where they begin in the whole log, so
// that the line table is made once with its final size. Returns the number of lines.
std::size_t CountPass(std::vector<Chunk>& chunks) {
  ParallelFor(chunks.size(), [&](std::size_t i) {
    chunks[i].lines = line_ends::CountLines(std::string_view(chunks[i].begin, chunks[i].end - chunks[i].begin));
  });
  std::size_t n = 0;
  for (Chunk& chunk : chunks) {
    chunk.firstLine = n;
    n += chunk.lines;
  }
  return n;
}

// The second pass over the same snapshot fills the line table. A format failure ends the run at
// the first failing line: what later chunks found is dropped, and the chunks after it with it.
// Returns the number of lines converted before the failure or the end.
std::size_t ConvertPass(std::vector<Chunk>& chunks, const ChannelSettings& settings, LineEntry* table,
                        ConversionResult& result) {
  std::array<bool, kChannelCount> shown{};
  for (int c = 0; c < kChannelCount; ++c) shown[c] = settings.shown(static_cast<Channel>(c));
  ParallelFor(chunks.size(), [&](std::size_t i) { ConvertChunk(chunks[i], shown, table + chunks[i].firstLine); });
  std::size_t converted = 0;  // lineNo - 1
  std::size_t used = 0;       // chunks whose lines reach the body
  for (const Chunk& chunk : chunks) {
    ++used;
    converted += chunk.converted;
    if (chunk.failed) {
      result.formatFailure = true;
      result.failedLine = converted + 1;
      break;
    }
  }
  chunks.resize(used);
  return converted;
}

// The bar values of the second pass, as a run that moves the bar after every line shows them:
// one per converted line, then the maximum.
void ReplayConvertProgress(ProgressSink& progress, std::size_t converted) {
  for (std::size_t line = 1; line <= converted; ++line) progress.setValue(static_cast<float>(line));
  progress.setValue(progress.maximum());
}

// Joining, in place into a buffer of its final size (head, every chunk's lines, trailer), so the
// cost stays linear however many lines there are.
void JoinPass(std::vector<Chunk>& chunks, const LineEntry* table, std::string_view head, std::string_view trailer,
              ByteBuffer& out) {
  std::size_t total = head.size() + trailer.size();
  for (const Chunk& chunk : chunks) total += chunk.bodySize;
  out.release();
  out.resizeUninitialized(total);
  if (!head.empty()) std::memcpy(out.data(), head.data(), head.size());
  char* place = out.data() + head.size();
  for (Chunk& chunk : chunks) {
    chunk.out = place;
    place += chunk.bodySize;
  }
  if (!trailer.empty()) std::memcpy(place, trailer.data(), trailer.size());
  ParallelFor(chunks.size(), [&](std::size_t i) { JoinChunk(chunks[i], table + chunks[i].firstLine); });
}

// The bar values of the join: with lineNo the first line not converted, lineNo + 1 up to
// 2 lineNo - 1.
void ReplayJoinProgress(ProgressSink& progress, std::size_t converted) {
  const std::size_t lineNo = converted + 1;
  for (std::size_t i = 1; i < lineNo; ++i) progress.setValue(static_cast<float>(lineNo + i));
}

// The conversion run: count, convert into the line table, join. Writes the body (inside the
// document when a frame is given) to out.
ConversionResult Convert(std::string_view log, const ChannelSettings& settings, ProgressSink& progress,
                         const DocumentFrame* frame, ByteBuffer& out) {
  ConversionResult result;
  std::vector<Chunk> chunks = SplitAtLineEnds(log, WorkerCount(log.size()));

  const std::size_t n = CountPass(chunks);
  result.lineCount = n;
  std::unique_ptr<LineEntry[]> lineTable(new LineEntry[n]);
  AdviseHugePages(lineTable.get(), n * sizeof(LineEntry));
  progress.setMaximum(static_cast<float>(2 * n + 10));

  const std::size_t converted = ConvertPass(chunks, settings, lineTable.get(), result);
  ReplayConvertProgress(progress, converted);

  std::string head;
  if (frame != nullptr) head = BuildRtfHeader(*frame->settings) + BuildInfoLine(frame->pathUtf8, n);
  if (result.formatFailure) head += FormatFailureBody();
  JoinPass(chunks, lineTable.get(), head, frame != nullptr ? kRtfTrailer : std::string_view(), out);
  ReplayJoinProgress(progress, converted);
  return result;
}

}  // namespace

ConversionResult ConvertLogBytes(std::string_view log, const ChannelSettings& settings, ProgressSink& progress) {
  ByteBuffer body;
  ConversionResult result = Convert(log, settings, progress, nullptr, body);
  result.body = body.str();
  return result;
}

LogDocument ConvertLogFile(const std::filesystem::path& file, std::string_view pathUtf8,
                           const ChannelSettings& settings, ProgressSink& progress) {
  LogDocument document;
  // The document that shows why the log cannot be shown; small, so that it can still be made
  // when memory has run out.
  auto fail = [&](FileFailure failure) {
    document.rtf.release();
    document.lineCount = 0;
    document.rtf.append(BuildRtfDocument(pathUtf8, 0, ReadFailureBody(failure.reason), settings));
    document.readFailure = std::move(failure);
    return std::move(document);
  };
  ByteBuffer log;
  if (auto failure = ReadWholeFile(file, log)) return fail(std::move(*failure));
  try {
    const DocumentFrame frame{pathUtf8, &settings};
    const ConversionResult result = Convert(log, settings, progress, &frame, document.rtf);
    document.lineCount = result.lineCount;
  } catch (const std::bad_alloc&) {
    log.release();
    return fail(FileFailure(file, std::make_error_code(std::errc::not_enough_memory)));
  }
  return document;
}

}  // namespace ravenlog
