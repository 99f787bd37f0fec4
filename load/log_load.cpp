#include "load/log_load.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/byte_buffer.h"
#include "common/parallel.h"
#include "common/rtf_escape.h"
#include "conversion/line_ends.h"
#include "conversion/rtf_document.h"
#include "rtf/reader.h"

namespace ravenlog {
namespace {

constexpr std::size_t kCountBlock = std::size_t{512} << 10;

bool Cancelled(const LoadOptions& options) {
  return options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed);
}

unsigned PartThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

// What the first pass finds: the lines of the log as the whole-file conversion counts them.
struct Counted {
  std::size_t lines = 0;
  bool unfinished = false;  // the last line has no line end
  bool endsWithCr = false;
};

// The first pass: counts the line ends of [0, size), read in blocks by a few threads at once.
std::optional<FileFailure> CountLines(const InputFile& in, std::uint64_t size, const LoadOptions& options,
                                      Counted& counted) {
  const std::size_t blocks = static_cast<std::size_t>((size + kCountBlock - 1) / kCountBlock);
  const std::size_t threads =
      std::min<std::size_t>(std::max(WorkerCount(static_cast<std::size_t>(size)), 1u), blocks);
  // The buffers are made here: a lack of memory must not be thrown on a helper thread.
  std::vector<ByteBuffer> buffers(threads);
  for (ByteBuffer& b : buffers)
    b.resizeUninitialized(static_cast<std::size_t>(std::min<std::uint64_t>(size, kCountBlock)));
  std::vector<std::size_t> crs(threads, 0);
  std::vector<std::optional<FileFailure>> failures(threads);
  std::atomic<std::size_t> next{0};
  ParallelFor(threads, [&](std::size_t t) {
    for (;;) {
      const std::size_t b = next.fetch_add(1);
      if (b >= blocks || Cancelled(options)) return;
      const std::uint64_t from = std::uint64_t{b} * kCountBlock;
      const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kCountBlock, size - from));
      std::size_t got = 0;
      if (auto failure = in.readAt(from, buffers[t].data(), length, got)) {
        failures[t] = std::move(failure);
        return;
      }
      crs[t] += detail::CountCarriageReturns(buffers[t].data(), buffers[t].data() + got);
    }
  });
  for (auto& failure : failures) {
    if (failure) return std::move(failure);
  }
  for (std::size_t c : crs) counted.lines += c;
  char tail[2] = {0, 0};
  const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, 2));
  std::size_t got = 0;
  if (auto failure = in.readAt(size - tailSize, tail + 2 - tailSize, tailSize, got)) return failure;
  const std::string_view last(tail + 2 - tailSize, tailSize);
  counted.endsWithCr = !last.empty() && last.back() == '\r';
  counted.unfinished = line_ends::EndsInsideLine(last);
  if (counted.unfinished) ++counted.lines;
  return std::nullopt;
}

// A stretch of whole lines, converted and read back on its own.
struct Part {
  std::string_view bytes;
  bool afterCr = false;  // the byte before it was a CR: an LF first belongs to that line end
  bool last = false;     // it ends the log: an unfinished line is the last line
  bool withInfo = false;
  // What came of it.
  rtf::Document document;
  std::size_t lines = 0;
  bool failed = false;
  std::size_t failedLine = 0;
  LogFollower::State end;  // of the last part: before the unfinished line was taken
  std::size_t unfinishedParagraphs = 0;
  bool noMemory = false;
};

void RunPart(Part& part, const ChannelSettings& settings, std::string_view header, std::string_view info) {
  try {
    std::string rtf;
    rtf.reserve(header.size() + info.size() + part.bytes.size() + part.bytes.size() / 4 + 64);
    rtf += header;
    if (part.withInfo) rtf += info;
    LogFollower::State start;
    start.pieces.afterCr = part.afterCr;
    LogFollower follower(settings, std::move(start));
    follower.feed(part.bytes, rtf);
    if (part.last) {
      part.end = follower.state();
      const std::size_t before = rtf.size();
      follower.finish(rtf);
      part.unfinishedParagraphs = rtf.size() != before ? 1 : 0;
    }
    rtf += kRtfTrailer;
    part.lines = follower.lineCount();
    part.failed = follower.failed();
    part.failedLine = follower.failedLine();
    part.document = rtf::ReadRtf(rtf);
  } catch (const std::bad_alloc&) {
    part.noMemory = true;
  }
}

rtf::Document FailureDocument(std::string_view pathUtf8, const std::string& reason,
                              const ChannelSettings& settings) {
  return rtf::ReadRtf(BuildRtfDocument(pathUtf8, 0, ReadFailureBody(reason), settings));
}

// Takes one round's parts into the document on a thread of its own, while the next round is
// converted; finish() waits for it and passes a lack of memory on.
class Taker {
 public:
  Taker() = default;
  Taker(const Taker&) = delete;
  Taker& operator=(const Taker&) = delete;
  ~Taker() {
    if (thread_.joinable()) thread_.join();
  }

  void start(std::vector<Part> parts, std::function<void(std::vector<Part>&)> take) {
    parts_ = std::move(parts);
    take_ = std::move(take);
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
      run();  // no thread to be had: the same work, only now
    }
  }

  void finish() {
    if (thread_.joinable()) thread_.join();
    parts_.clear();
    if (std::exchange(noMemory_, false)) throw std::bad_alloc();
  }

 private:
  void run() {
    try {
      take_(parts_);
    } catch (const std::bad_alloc&) {
      noMemory_ = true;
    }
  }

  std::thread thread_;
  std::vector<Part> parts_;
  std::function<void(std::vector<Part>&)> take_;
  bool noMemory_ = false;
};

class Loader {
 public:
  Loader(std::string_view pathUtf8, const ChannelSettings& settings, ProgressSink& progress,
         const LoadOptions& options)
      : pathUtf8_(pathUtf8), settings_(settings), progress_(progress), options_(options) {}

  // False when cancelled.
  bool run(const InputFile& in, LoadedLog& out, std::optional<FileFailure>& failure) {
    const std::uint64_t size = in.size();
    Counted counted;
    if ((failure = CountLines(in, size, options_, counted))) return true;
    if (Cancelled(options_)) return false;
    out.lineCount = counted.lines;
    lines_ = counted.lines;
    size_ = size;
    progress_.setMaximum(static_cast<float>(2 * counted.lines + 10));

    header_ = BuildRtfHeader(settings_);
    info_ = BuildInfoLine(pathUtf8_, counted.lines);
    ByteBuffer buffer;
    Taker taker;
    std::size_t carried = 0;
    std::uint64_t offset = 0;
    bool first = true;
    const unsigned threads = PartThreads();
    for (;;) {
      if (Cancelled(options_)) return false;
      const std::size_t want = first ? options_.firstPartBytes : options_.partBytes * threads;
      const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(want, size - offset));
      buffer.resizeUninitialized(carried + length);
      std::size_t got = 0;
      if ((failure = in.readAt(offset, buffer.data() + carried, length, got))) return true;
      offset += got;
      const bool end = offset >= size || got < length;
      const std::string_view region(buffer.data(), carried + got);
      std::size_t cut = region.size();
      if (!end) {
        cut = line_ends::PastLastLineEnd(region);
        if (cut == 0) {
          carried = region.size();  // a line longer than a round: read on
          first = false;
          continue;
        }
      }
      const std::vector<std::string_view> pieces =
          line_ends::CutAtLineEnds(region.substr(0, cut), first ? 1 : threads);
      std::vector<Part> parts(pieces.size());
      for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i].bytes = pieces[i];
        // An LF first belongs to the line end before it when that was a CR whose LF was still to
        // come: at the end of the round before.
        parts[i].afterCr = i == 0 && afterCr_;
        parts[i].last = end && i + 1 == parts.size();
        parts[i].withInfo = !started_ && i == 0;
      }
      started_ = true;
      ParallelFor(parts.size(), [&](std::size_t i) {
        if (!Cancelled(options_)) RunPart(parts[i], settings_, header_, info_);
      });
      taker.finish();  // the round before
      if (Cancelled(options_)) return false;
      for (Part& part : parts) {
        if (part.noMemory) throw std::bad_alloc();
      }
      if (failed_) break;
      if (first || end) {
        for (Part& part : parts) {
          if (take(part)) break;
        }
        if (end || failed_) break;
        if (options_.firstScreen) options_.firstScreen(document_);
      } else {
        // Taken into the document while the next round is read and converted.
        taker.start(std::move(parts), [this](std::vector<Part>& taken) {
          for (Part& part : taken) {
            if (take(part)) break;
          }
        });
      }
      first = false;
      afterCr_ = region[cut - 1] == '\r';
      carried = region.size() - cut;
      std::memmove(buffer.data(), buffer.data() + cut, carried);
    }
    taker.finish();

    if (failed_) {
      // The message takes the place of the empty paragraph after the info line.
      const rtf::Document message = rtf::ReadRtf(header_ + info_ + FormatFailureBody() + std::string(kRtfTrailer));
      rtf::ReplaceParagraphs(document_, 1, 2, message, 1, 3);
      out.follow.offset = size;
      out.follow.lines = counted.lines - (counted.unfinished ? 1 : 0);
      out.follow.failed = true;
      out.follow.failedLine = failedLine_;
      out.follow.pieces.afterCr = counted.endsWithCr;
      // Only the count matters after a failure: a mark that a line has begun.
      if (counted.unfinished) out.follow.pieces.pending = "{";
      out.unfinishedLine = counted.unfinished;
    } else {
      out.follow = std::move(lastEnd_);
      out.follow.offset = offset;
      out.follow.lines = linesBefore_ - (out.follow.pieces.pending.empty() ? 0 : 1);
      out.unfinishedLine = !out.follow.pieces.pending.empty();
      out.unfinishedLineParagraphs = unfinishedParagraphs_;
    }
    rtf::ShrinkToFit(document_);
    out.document = std::move(document_);

    // The rest of the bar's values, as the whole-file conversion gives them after its second pass.
    progress_.setValue(progress_.maximum());
    const std::size_t lineNo = converted_ + 1;
    for (std::size_t i = 1; i < lineNo; ++i) progress_.setValue(static_cast<float>(lineNo + i));
    return true;
  }

 private:
  // Adds a part to the document; true when it ended the conversion with a format failure.
  bool take(Part& part) {
    const std::size_t converted = part.failed ? part.failedLine - 1 : part.lines;
    if (!haveDocument_) {
      document_ = std::move(part.document);
      haveDocument_ = true;
      // A line is a paragraph of one run, or of a few; its text at most twice its bytes (Cyrillic
      // letters in UTF-8).
      rtf::ReserveParagraphs(document_, lines_ + 4, lines_ + lines_ / 16 + 8,
                             static_cast<std::size_t>(std::min<std::uint64_t>(size_, SIZE_MAX / 4)) * 2 + 4096);
    } else {
      // The part's first paragraph is the empty one before its first \par.
      rtf::ReplaceParagraphs(document_, document_.paragraphCount(), document_.paragraphCount(), part.document, 1,
                             part.document.paragraphCount());
    }
    part.document = rtf::Document{};
    for (std::size_t i = 0; i < converted; ++i) progress_.setValue(static_cast<float>(++converted_));
    if (part.failed) {
      failed_ = true;
      failedLine_ = linesBefore_ + part.failedLine;
      return true;
    }
    linesBefore_ += part.lines;
    if (part.last) {
      lastEnd_ = std::move(part.end);
      unfinishedParagraphs_ = part.unfinishedParagraphs;
    }
    return false;
  }

  std::string_view pathUtf8_;
  const ChannelSettings& settings_;
  ProgressSink& progress_;
  const LoadOptions& options_;
  std::string header_;
  std::string info_;
  std::size_t lines_ = 0;
  std::uint64_t size_ = 0;
  rtf::Document document_;
  bool haveDocument_ = false;
  bool started_ = false;
  bool afterCr_ = false;  // the round before ended with a CR: its LF may start this one
  bool failed_ = false;
  std::size_t failedLine_ = 0;
  std::size_t linesBefore_ = 0;  // lines of the parts taken, the unfinished last one among them
  std::size_t converted_ = 0;    // lines that passed the format test
  LogFollower::State lastEnd_;
  std::size_t unfinishedParagraphs_ = 0;
};

}  // namespace

LoadedLog LoadLog(const std::filesystem::path& file, std::string_view pathUtf8, const ChannelSettings& settings,
                  ProgressSink& progress, const LoadOptions& options) {
  LoadedLog out;
  auto fail = [&](FileFailure failure) {
    out = LoadedLog{};
    out.document = FailureDocument(pathUtf8, failure.reason, settings);
    out.readFailure = std::move(failure);
    return std::move(out);
  };
  InputFile in;
  if (auto failure = in.open(file)) return fail(std::move(*failure));
  out.file = in.id();
  try {
    std::optional<FileFailure> failure;
    Loader loader(pathUtf8, settings, progress, options);
    if (!loader.run(in, out, failure)) {
      out = LoadedLog{};
      out.cancelled = true;
      return out;
    }
    if (failure) return fail(std::move(*failure));
  } catch (const std::bad_alloc&) {
    return fail(FileFailure(file, std::make_error_code(std::errc::not_enough_memory)));
  }
#if defined(__GLIBC__)
  // The helpers' parts were freed into their own heaps, which glibc keeps; a reader that keeps the
  // program open all evening wants them back.
  ::malloc_trim(0);
#endif
  return out;
}

}  // namespace ravenlog
