// ravenlog-rtfdump FILE [--runs]
// Prints an RTF document as the view shows it: UTF-8, one paragraph a line. With --runs, one
// line per run instead: paragraph number, colour (#rrggbb or "default"), marks (b bold, i italic,
// u underline, "-" for none), font family, size in half-points, and the run's text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "common/file_read.h"
#include "common/platform.h"
#include "rtf/reader.h"
#include "tools/tool_main.h"

namespace {

constexpr std::string_view kUsage = "usage: ravenlog-rtfdump FILE [--runs]\n";

std::string ColourText(const ravenlog::rtf::TextColour& colour) {
  if (colour == ravenlog::rtf::kDefaultColour) return "default";
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(colour->rgb()));
  return text;
}

// Text for standard output, gathered in a buffer and written each time about a megabyte has
// come: the text of a whole log never stands in memory a second time.
class Output {
 public:
  Output() { buffer_.reserve(kFlushAt); }

  Output& operator+=(std::string_view text) {
    if (buffer_.size() + text.size() > kFlushAt) flush();
    if (text.size() >= kFlushAt) {
      write(text);
    } else {
      buffer_ += text;
    }
    return *this;
  }
  Output& operator+=(char c) { return *this += std::string_view(&c, 1); }

  // Writes the rest and flushes the stream; false when a write failed (error() says why).
  bool finish() {
    flush();
    errno = 0;
    if (error_ == 0 && std::fflush(stdout) != 0) error_ = errno != 0 ? errno : EIO;
    return error_ == 0;
  }
  int error() const { return error_; }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;

  void flush() {
    write(buffer_);
    buffer_.clear();
  }
  void write(std::string_view text) {
    if (error_ != 0 || text.empty()) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) error_ = errno != 0 ? errno : EIO;
  }

  std::string buffer_;
  int error_ = 0;
};

void PrintRuns(const ravenlog::rtf::Document& doc, Output& out) {
  for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
    const std::string_view text = doc.paragraphText(p);
    const std::string number = std::to_string(p + 1);
    if (doc.paragraphRuns(p).empty()) {
      out += number;
      out += '\n';
    }
    for (const ravenlog::rtf::RunExtent run : doc.runExtents(p)) {
      const ravenlog::rtf::CharStyle& style = doc.style(run.style);
      std::string marks;
      if (style.bold) marks += 'b';
      if (style.italic) marks += 'i';
      if (style.underline) marks += 'u';
      if (marks.empty()) marks = "-";
      const std::string_view family =
          style.font < doc.fonts().size() ? std::string_view(doc.fonts()[style.font].family) : std::string_view();
      out += number;
      out += '\t';
      out += ColourText(style.colour);
      out += '\t';
      out += marks;
      out += '\t';
      out += family;
      out += '\t';
      out += std::to_string(style.sizeHalfPoints);
      out += '\t';
      out += text.substr(run.begin, run.end - run.begin);
      out += '\n';
    }
  }
}

}  // namespace

int DumpMain(int argc, char** argv) {
  bool runs = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--runs") {
      runs = true;
    } else if (!arg.empty() && arg.front() != '-' && file == nullptr) {
      // "-" is no file: standard input is not read, since it could be endless.
      file = argv[i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (file == nullptr) {
    std::cerr << kUsage;
    return 2;
  }

  Output out;
  try {
    ravenlog::ByteBuffer rtf;
    if (const auto failure = ravenlog::ReadWholeFile(ravenlog::PathFromUtf8(file), rtf)) {
      std::cerr << "ravenlog-rtfdump: cannot read '" << ravenlog::PathUtf8(failure->path)
                << "': " << ravenlog::PortableCode(failure->code).message() << '\n';
      return 1;
    }

    const ravenlog::rtf::Document doc = ravenlog::rtf::ReadRtf(rtf);
    rtf.release();
    if (runs) {
      PrintRuns(doc, out);
    } else {
      for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
        out += doc.paragraphText(p);
        out += '\n';
      }
    }
  } catch (const std::bad_alloc&) {
    // A document larger than the memory: a message, not an abort.
    std::cerr << "ravenlog-rtfdump: out of memory reading '" << file << "'\n";
    return 1;
  }
  if (!out.finish()) {
    std::cerr << "ravenlog-rtfdump: cannot write the text to standard output: " << std::strerror(out.error())
              << '\n';
    return 1;
  }
  return 0;
}

RAVENLOG_TOOL_MAIN(DumpMain)
