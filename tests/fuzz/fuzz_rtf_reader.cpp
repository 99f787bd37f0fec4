// The RTF reader on arbitrary bytes: it must not crash, and whatever it reads must survive the
// writer: reading the written document gives the same content.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/codepage.h"
#include "common/utf8.h"
#include "rtf/code_tables.h"
#include "rtf/reader.h"
#include "rtf/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravenlog::rtf;
  const Document doc = ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size));

  // The model's own invariants: offsets rise, every run lies in its paragraph, styles exist, and
  // the text holds no C0 control but TAB and no DEL.
  for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
    const auto runs = doc.paragraphRuns(p);
    const std::uint32_t begin = doc.paragraphBegin(p);
    const std::size_t end = begin + doc.paragraphSize(p);
    if (doc.paragraphSize(p) != 0 && (runs.empty() || runs[0].begin != begin)) __builtin_trap();
    for (std::size_t r = 0; r < runs.size(); ++r) {
      if (runs[r].begin < begin || runs[r].begin >= end) __builtin_trap();
      if (r > 0 && runs[r].begin <= runs[r - 1].begin) __builtin_trap();
      if (runs[r].style >= doc.styles().size()) __builtin_trap();
    }
    // Stored bytes: a single-byte paragraph holds only bytes its code page defines; a UTF-8 one
    // only valid UTF-8 (the reader writes nothing else), and a run starts on a character.
    const std::string_view bytes = doc.paragraphBytes(p);
    const bool utf8 = doc.paragraphEncoding(p) == TextEncoding::Utf8;
    for (const char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      if (IsHiddenControl(b)) __builtin_trap();
      if (!utf8 && b >= 0x80 && DecodeByte(doc.codePage(), b) == 0xFFFD) __builtin_trap();
    }
    if (utf8) {
      for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t at = i;
        if (ravenlog::NextUtf8(bytes, i) == 0xFFFD && bytes.substr(at, i - at) != "\xEF\xBF\xBD") __builtin_trap();
      }
      for (const Run& run : runs) {
        if (ravenlog::CharBoundaryAtOrBefore(bytes, run.begin - begin) != run.begin - begin) __builtin_trap();
      }
    }
    const std::string text = ParagraphUtf8(doc, p);
    if (text.size() != Utf8Size(doc, p, 0, SIZE_MAX) || text.size() > Utf8Bound(doc, p, 0, SIZE_MAX)) {
      __builtin_trap();
    }
  }

  const std::string rtf = WriteRtf(doc).take();
  if (!SameContent(ReadRtf(rtf), doc)) {
    std::fprintf(stderr, "round trip changed the content; written:\n%s\n", rtf.c_str());
    __builtin_trap();
  }
  return 0;
}
