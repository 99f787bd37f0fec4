#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "rtf/document.h"

namespace ravenlog::rtf::test {

// A document of plain paragraphs in the default style.
inline Document Paragraphs(const std::vector<std::string>& texts) {
  DocumentBuilder builder;
  for (const std::string& text : texts) {
    builder.append(text, 0);
    builder.endParagraph();
  }
  return builder.finish();
}

// The paragraphs' texts joined by '\n'.
inline std::string Plain(const Document& doc) {
  std::string out;
  for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
    if (p > 0) out += '\n';
    out += ParagraphUtf8(doc, p);
  }
  return out;
}

// One run's text with its style resolved (font by family).
struct RunView {
  std::string text;
  TextColour colour = kDefaultColour;
  bool bold = false, italic = false, underline = false;
  std::string family;
  int size = 24;
};

inline std::vector<RunView> Runs(const Document& doc, std::size_t p) {
  std::vector<RunView> out;
  for (const RunExtent run : doc.runExtents(p)) {
    const CharStyle& s = doc.style(run.style);
    const std::string family = s.font < doc.fonts().size() ? doc.fonts()[s.font].family : std::string();
    std::string text;
    AppendParagraphUtf8(doc, p, run.begin, run.end, text);
    out.push_back(RunView{std::move(text), s.colour, s.bold, s.italic, s.underline, family, s.sizeHalfPoints});
  }
  return out;
}

// The run that holds the first occurrence of `needle` in paragraph p, or an empty view.
inline RunView RunWith(const Document& doc, std::size_t p, std::string_view needle) {
  for (const RunView& run : Runs(doc, p)) {
    if (run.text.find(needle) != std::string::npos) return run;
  }
  return RunView{};
}

}  // namespace ravenlog::rtf::test
