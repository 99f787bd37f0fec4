// Any bytes as a chat log, loaded in parts at one length and then followed while the rest comes
// in pieces: the load must give the document and line count of the whole-file conversion of what
// it read, and following must end at the whole-file conversion of the whole log.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "conversion/conversion_run.h"
#include "conversion/line_ends.h"
#include "load/log_load.h"
#include "load/log_tail.h"
#include "rtf/reader.h"

namespace {

const std::filesystem::path& LogFile() {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("ravenlog_fuzz_log_load_" + std::to_string(::getpid()) + ".doc");
  return file;
}

void Write(std::string_view bytes) {
  std::ofstream out(LogFile(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) std::abort();
}

constexpr std::string_view kPath = "C:\\logs\\chat.doc";

// The document and line count the whole-file conversion gives for the file as written.
ravenlog::rtf::Document Whole(const ravenlog::ChannelSettings& settings, std::size_t& lines) {
  ravenlog::NullProgress progress;
  const ravenlog::LogDocument doc = ravenlog::ConvertLogFile(LogFile(), kPath, settings, progress);
  if (doc.readFailure) std::abort();
  lines = doc.lineCount;
  return ravenlog::rtf::ReadRtf(doc.rtf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The first bytes choose the parts' sizes, a hidden channel, the tail's pieces and how much of
  // the log is there when it is loaded.
  ravenlog::LoadOptions options;
  options.partBytes = data[0] % 64 + 1;
  options.firstPartBytes = data[0] / 64 * 8 + 1;
  ravenlog::ChannelSettings settings;
  settings.setDefaults();
  if (data[1] % 9 < ravenlog::kChannelCount) settings.at(data[1] % 9, 0) = "0";
  const std::size_t piece = data[1] / 9 % 16 + 1;
  std::string log(reinterpret_cast<const char*>(data) + 4, size - 4);
  // Following shows complete lines only: the whole log ends with a line end.
  if (ravenlog::line_ends::EndsInsideLine(log)) log += '\r';
  const std::size_t loadedBytes = (std::size_t{data[2]} << 8 | data[3]) % (log.size() + 1);

  Write(std::string_view(log).substr(0, loadedBytes));
  ravenlog::NullProgress progress;
  ravenlog::LoadedLog loaded = ravenlog::LoadLog(LogFile(), kPath, settings, progress, options);
  std::size_t lines = 0;
  if (loaded.readFailure || !ravenlog::rtf::SameContent(loaded.document, Whole(settings, lines))) std::abort();
  if (loaded.lineCount != lines) std::abort();

  ravenlog::rtf::Document doc = std::move(loaded.document);
  ravenlog::LogTail tail(loaded, std::string(kPath), settings);
  for (std::size_t at = loadedBytes; at < log.size(); at += piece) {
    const ravenlog::LogTail::Change change = tail.take(std::string_view(log).substr(at, piece));
    if (change.reload) {
      // What the window does: the whole file again, followed on from its end.
      Write(std::string_view(log).substr(0, std::min(log.size(), at + piece)));
      loaded = ravenlog::LoadLog(LogFile(), kPath, settings, progress, options);
      doc = std::move(loaded.document);
      tail = ravenlog::LogTail(loaded, std::string(kPath), settings);
    } else {
      ravenlog::LogTail::Apply(doc, change);
    }
  }
  Write(log);
  if (!ravenlog::rtf::SameContent(doc, Whole(settings, lines))) std::abort();
  if (tail.lineCount() != lines || tail.offset() != log.size()) std::abort();
  return 0;
}
