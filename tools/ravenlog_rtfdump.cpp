// ravenlog-rtfdump FILE [--runs]
// Prints an RTF document as the view shows it: UTF-8, one paragraph a line. With --runs, one
// line per run instead: paragraph number, colour (#rrggbb or "default"), marks (b bold, i italic,
// u underline, "-" for none), font family, size in half-points, and the run's text.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "common/file_read.h"
#include "common/platform.h"
#include "rtf/reader.h"
#include "tools/tool_main.h"
#include "tools/tool_output.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define RAVENLOG_MAPS_FILES 1
#endif

namespace {

constexpr std::string_view kUsage = "usage: ravenlog-rtfdump FILE [--runs]\n";

std::string ColourText(const ravenlog::rtf::TextColour& colour) {
  if (colour == ravenlog::rtf::kDefaultColour) return "default";
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(colour->rgb()));
  return text;
}

// A regular file mapped whole, read in place: a hundred-MB document is neither copied nor given
// fresh pages. Empty when the file cannot be mapped; the caller then reads it the ordinary way,
// which also says why a file cannot be read.
class MappedFile {
 public:
  explicit MappedFile(const char* path) {
#if defined(RAVENLOG_MAPS_FILES)
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      const auto size = static_cast<std::size_t>(st.st_size);
      void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (data != MAP_FAILED) {
        ::madvise(data, size, MADV_SEQUENTIAL);
        data_ = static_cast<const char*>(data);
        size_ = size;
      }
    }
    ::close(fd);
#else
    (void)path;
#endif
  }
  ~MappedFile() { release(); }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool mapped() const { return data_ != nullptr; }
  std::string_view view() const { return {data_, size_}; }
  void release() {
#if defined(RAVENLOG_MAPS_FILES)
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
#endif
    data_ = nullptr;
    size_ = 0;
  }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

void PrintRuns(const ravenlog::rtf::Document& doc, ravenlog::tools::Output& out) {
  for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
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
      out.paragraph(doc, p, run.begin, run.end);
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

  ravenlog::tools::Output out;
  try {
    MappedFile mapped(file);
    ravenlog::ByteBuffer rtf;
    if (!mapped.mapped()) {
      if (const auto failure = ravenlog::ReadWholeFile(ravenlog::PathFromUtf8(file), rtf)) {
        std::cerr << "ravenlog-rtfdump: cannot read '" << ravenlog::PathUtf8(failure->path)
                  << "': " << ravenlog::PortableCode(failure->code).message() << '\n';
        return 1;
      }
    }

    const ravenlog::rtf::Document doc = ravenlog::rtf::ReadRtf(mapped.mapped() ? mapped.view() : rtf.view());
    mapped.release();
    rtf.release();
    if (runs) {
      PrintRuns(doc, out);
    } else {
      for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
        out.paragraph(doc, p, 0, SIZE_MAX);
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
