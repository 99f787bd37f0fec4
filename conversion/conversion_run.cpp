#include "conversion/conversion_run.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "conversion/file_errors.h"
#include "conversion/memory_hint.h"
#include "conversion/rtf_document.h"
#include "conversion/rtf_escape.h"

namespace ravenlog {
namespace {

// Splits a log into lines: a line ends at CR, and an LF directly after the CR belongs to the line
// end. An LF anywhere else is an ordinary character. Also counts, per line, the characters that
// escaping will add.
class LineReader {
 public:
  explicit LineReader(std::string_view log) : p_(log.data()), end_(log.data() + log.size()) {}

  bool next(std::string_view& line, std::size_t& specials) {
    if (p_ == end_) return false;
    specials = 0;
    const char* lineEnd = detail::ScanLine(p_, end_, specials);
    line = std::string_view(p_, static_cast<std::size_t>(lineEnd - p_));
    p_ = lineEnd;
    if (p_ != end_) {
      ++p_;  // the CR
      if (p_ != end_ && *p_ == '\n') ++p_;
    }
    return true;
  }

 private:
  const char* p_;
  const char* end_;
};

// Every CR ends a line; what follows the last line end, if anything, is one more line.
std::size_t CountLines(std::string_view log) {
  const char* begin = log.data();
  const char* end = begin + log.size();
  std::size_t count = detail::CountCarriageReturns(begin, end);
  const std::size_t lastCr = log.rfind('\r');
  std::size_t rest = lastCr == std::string_view::npos ? 0 : lastCr + 1;
  if (rest < log.size() && lastCr != std::string_view::npos && log[rest] == '\n') ++rest;
  if (rest < log.size()) ++count;
  return count;
}

// One entry of the line table: a view into the log, or nothing for a hidden line.
struct LineEntry {
  const char* text = nullptr;
  std::size_t length = 0;
  Channel channel = Channel::Other;
  bool shown = false;
};

// Where the body goes: into a complete document (frame given) or on its own.
struct DocumentFrame {
  std::string_view pathUtf8;
  const ChannelSettings* settings;
};

// The conversion run: count, convert into the line table, join. Writes the body (inside the
// document when a frame is given) to out.
ConversionResult Convert(std::string_view log, const ChannelSettings& settings, ProgressSink& progress,
                         const DocumentFrame* frame, std::string& out) {
  ConversionResult result;

  // First pass: only count, so that the line table is made once with its final size.
  const std::size_t n = CountLines(log);
  result.lineCount = n;
  std::vector<LineEntry> lineTable;
  lineTable.reserve(n);
  AdviseHugePages(lineTable.data(), n * sizeof(LineEntry));
  lineTable.resize(n);
  progress.setMaximum(static_cast<float>(2 * n + 10));

  std::array<bool, kChannelCount> shown{};
  for (int c = 0; c < kChannelCount; ++c) shown[c] = settings.shown(static_cast<Channel>(c));

  // Second pass over the same snapshot.
  std::size_t lineNo = 1;
  std::size_t bodySize = 0;
  LineReader reader(log);
  std::string_view line;
  std::size_t specials = 0;
  while (lineNo <= n && reader.next(line, specials)) {
    if (line.empty() || line.front() != '{') {
      result.formatFailure = true;
      result.failedLine = lineNo;
      break;
    }
    const std::string_view code = line.substr(1, 2);
    const std::string_view text = line.size() > 4 ? line.substr(4) : std::string_view();
    const Channel channel = ChannelForCode(code);
    if (shown[ChannelIndex(channel)]) {
      LineEntry& entry = lineTable[lineNo - 1];
      entry.text = text.data();
      entry.length = text.size();
      // Specials in the code and the unexamined character are not part of the text.
      std::size_t headSpecials = 0;
      for (char c : line.substr(0, line.size() - text.size())) headSpecials += detail::IsRtfSpecial(c);
      entry.channel = channel;
      entry.shown = true;
      const ChannelInfo& info = InfoOf(channel);
      bodySize += info.prefix.size() + text.size() + specials - headSpecials + info.suffix.size();
    }
    ++lineNo;
    progress.setValue(static_cast<float>(lineNo - 1));
  }

  std::string failureMessage;
  if (result.formatFailure) failureMessage = FormatFailureBody();
  progress.setValue(progress.maximum());

  std::string header;
  if (frame != nullptr) header = BuildRtfHeader(*frame->settings) + BuildInfoLine(frame->pathUtf8, n);
  const std::size_t trailerSize = frame != nullptr ? kRtfTrailer.size() : 0;
  out.clear();
  out.reserve(header.size() + failureMessage.size() + bodySize + trailerSize);
  AdviseHugePages(out.data(), out.capacity());
  out += header;
  out += failureMessage;

  // Joining, into a buffer reserved at its final size, so the cost stays linear however many
  // lines there are.
  for (std::size_t i = 1; i < lineNo; ++i) {
    const LineEntry& entry = lineTable[i - 1];
    if (entry.shown) {
      const ChannelInfo& info = InfoOf(entry.channel);
      out += info.prefix;
      detail::AppendEscaped(out, entry.text, entry.text + entry.length);
      out += info.suffix;
    }
    progress.setValue(static_cast<float>(lineNo + i));
  }
  if (frame != nullptr) out += kRtfTrailer;
  return result;
}

}  // namespace

ConversionResult ConvertLogBytes(std::string_view log, const ChannelSettings& settings,
                                 ProgressSink& progress) {
  std::string body;
  ConversionResult result = Convert(log, settings, progress, nullptr, body);
  result.body = std::move(body);
  return result;
}

std::optional<ReadFailure> ReadWholeFile(const std::filesystem::path& file, std::string& bytes) {
  bytes.clear();
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    const std::error_code code = std::make_error_code(std::errc::is_a_directory);
    return ReadFailure{code, RussianReason(code)};
  }
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"), &std::fclose);
  if (!stream) {
    const std::error_code code(errno != 0 ? errno : EIO, std::generic_category());
    return ReadFailure{code, RussianReason(code)};
  }
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec) {
    bytes.reserve(static_cast<std::size_t>(size));
    AdviseHugePages(bytes.data(), bytes.capacity());
  }
  // Read to the end rather than to the size seen before: the game may still be writing the log.
  // A small probe past the expected end keeps a file of the expected size from growing the buffer.
  std::array<char, 64 * 1024> probe;
  for (;;) {
    const std::size_t old = bytes.size();
    std::size_t got = 0;
    if (bytes.capacity() > old) {
      const std::size_t want = bytes.capacity() - old;
      bytes.resize(old + want);
      got = std::fread(bytes.data() + old, 1, want, stream.get());
      bytes.resize(old + got);
      if (got < want) break;
    } else {
      got = std::fread(probe.data(), 1, probe.size(), stream.get());
      bytes.append(probe.data(), got);
      if (got < probe.size()) break;
    }
  }
  if (std::ferror(stream.get())) {
    const std::error_code code(errno != 0 ? errno : EIO, std::generic_category());
    bytes.clear();
    return ReadFailure{code, RussianReason(code)};
  }
  return std::nullopt;
}

LogDocument ConvertLogFile(const std::filesystem::path& file, std::string_view pathUtf8,
                           const ChannelSettings& settings, ProgressSink& progress) {
  LogDocument document;
  std::string log;
  if (auto failure = ReadWholeFile(file, log)) {
    document.rtf = BuildRtfDocument(pathUtf8, 0, ReadFailureBody(failure->reason), settings);
    document.readFailure = std::move(failure);
    return document;
  }
  const DocumentFrame frame{pathUtf8, &settings};
  const ConversionResult result = Convert(log, settings, progress, &frame, document.rtf);
  document.lineCount = result.lineCount;
  return document;
}

}  // namespace ravenlog
