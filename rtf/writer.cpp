#include "rtf/writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/byte_buffer.h"
#include "common/rtf_escape.h"
#include "common/utf8.h"
#include "rtf/code_tables.h"

namespace ravenlog::rtf {
namespace {

using ravenlog::detail::IsRtfSpecial;
using ravenlog::detail::kMaxDecimal;
using ravenlog::detail::WriteDecimal;
using ravenlog::detail::WriteEscapedSpecial;
using ravenlog::detail::WriteUnicodeEscape;

// The output is written through a raw pointer into room asked for beforehand, since appending a
// few bytes per character would cost a call and a capacity check each. CommitTo then adds what
// was written from the room's start (the buffer's end) up to `to`.
void CommitTo(ByteBuffer& out, const char* to) {
  out.commit(static_cast<std::size_t>(to - (out.data() + out.size())));
}

void AppendNumber(ByteBuffer& out, long long v) { CommitTo(out, WriteDecimal(out.room(kMaxDecimal), v)); }

constexpr char kHex[] = "0123456789abcdef";

// Bytes of a UTF-8 text handled per chunk, so that the worst-case room asked for stays small.
constexpr std::size_t kChunk = 1 << 16;
// The most output bytes one input byte can need ("\tab " for a TAB).
constexpr std::size_t kMaxExpansion = 5;

// Writes text (UTF-8) as RTF in a code page: escapes, \'hh, \uN?.
void WriteText(ByteBuffer& out, std::string_view text, const CodePageEncoder& encoder) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t chunkEnd = std::min(text.size(), i + kChunk);
    char* p = out.room((chunkEnd - i + 4) * kMaxExpansion + 16);
    while (i < chunkEnd) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c < 0x80) {
        ++i;
        if (c >= 0x20 && c != '\\' && c != '{' && c != '}') {
          *p++ = static_cast<char>(c);
        } else if (IsRtfSpecial(static_cast<char>(c))) {
          p = WriteEscapedSpecial(p, static_cast<char>(c));
        } else if (c == '\t') {
          std::memcpy(p, "\\tab ", 5);
          p += 5;
        } else if (c != 0) {
          p = WriteUnicodeEscape(p, c);
        }
        continue;
      }
      const char32_t cp = NextUtf8(text, i);
      if (cp == 0x00A0) {
        *p++ = '\\';
        *p++ = '~';
        continue;
      }
      if (cp == 0x2011) {
        *p++ = '\\';
        *p++ = '_';
        continue;
      }
      const int b = encoder.encode(cp);
      if (b >= 0x80) {
        p[0] = '\\';
        p[1] = '\'';
        p[2] = kHex[b >> 4];
        p[3] = kHex[b & 15];
        p += 4;
      } else {
        p = WriteUnicodeEscape(p, cp);
      }
    }
    CommitTo(out, p);
  }
}

// The character formatting as written: what the reader's state holds after "\pard\plain".
struct Written {
  bool bold = false, italic = false, underline = false;
  std::size_t colour = 0;  // colour table entry
  std::size_t font = 0;    // \f number
  int size = 24;
};

TextPos Clamp(const Document& d, TextPos pos) {
  if (pos.paragraph >= d.paragraphCount()) return TextPos{d.paragraphCount(), 0};
  return TextPos{pos.paragraph, CharStart(d, pos.paragraph, pos.offset)};
}

// Calls piece(RunExtent{begin, end, style}, p) for every stretch of run text of paragraph p inside
// [from, to), and mark() for every paragraph mark inside it.
template <typename Piece, typename Mark>
void ForEachPiece(const Document& d, TextPos from, TextPos to, Piece&& piece, Mark&& mark) {
  for (std::size_t p = from.paragraph; p <= to.paragraph && p < d.paragraphCount(); ++p) {
    const std::size_t begin = p == from.paragraph ? from.offset : 0;
    const std::size_t end = p == to.paragraph ? to.offset : d.paragraphSize(p);
    for (const RunExtent run : d.runExtents(p, begin, end)) piece(run, p);
    if (d.paragraphRuns(p).empty() && begin < end) piece(RunExtent{begin, end, StyleId{0}}, p);
    if (p < to.paragraph) mark();
  }
}

// The \fcharset written for a font: its own, except that a symbol font's bytes would read back
// as symbol glyphs, and those of a font in another code page than Windows-1251 or 1252 (Greek,
// Shift-JIS, ...) would read back in that code page, so their text is written as ordinary
// (default character set) text; and the empty font standing in for a missing one is Cyrillic like
// the rest.
int WrittenCharset(const Document& d, std::size_t font) {
  if (font >= d.fonts().size()) return 204;
  const int charset = d.fonts()[font].charset;
  if (charset == kSymbolCharset) return 1;
  const CodePage page = CodePageOfCharset(charset, CodePage::Cp1251);
  return page == CodePage::Cp1251 || page == CodePage::Cp1252 ? charset : 1;
}

// What a stretch of a document needs written before its text: the fonts and colours its styles
// use, in the order of their numbers, each style's switches and code page, and about how many
// bytes it will take.
struct Target {
  Written w;
  CodePage page;
};
struct Plan {
  std::vector<std::size_t> fontOrder;  // font index per \f number; d.fonts().size(): "no such font"
  std::vector<Colour> colours;         // per \cf number from 1
  std::vector<Target> targets;         // per style
  std::size_t bytes = 0;               // a good guess at the output's size
};

Plan PlanStretch(const Document& d, TextPos from, TextPos to) {
  std::vector<bool> styleUsed(d.styles().size(), false);
  std::size_t textBytes = 0, pieces = 0, marks = 0;
  ForEachPiece(
      d, from, to,
      [&](const RunExtent& run, std::size_t p) {
        if (run.style < styleUsed.size()) styleUsed[run.style] = true;
        // Counted as UTF-8 would take it: a single-byte Cyrillic letter as two.
        textBytes += (run.end - run.begin) * (d.paragraphEncoding(p) == TextEncoding::SingleByte ? 2 : 1);
        ++pieces;
      },
      [&] { ++marks; });

  Plan plan;
  std::vector<std::size_t> fontNumber(d.fonts().size() + 1, SIZE_MAX);
  std::unordered_map<std::uint32_t, std::size_t> colourIndex;  // by 0xRRGGBB
  plan.targets.resize(d.styles().size());
  for (std::size_t id = 0; id < styleUsed.size(); ++id) {
    if (!styleUsed[id]) continue;
    const CharStyle& s = d.style(static_cast<StyleId>(id));
    const std::size_t font = std::min<std::size_t>(s.font, d.fonts().size());
    if (fontNumber[font] == SIZE_MAX) {
      fontNumber[font] = plan.fontOrder.size();
      plan.fontOrder.push_back(font);
    }
    std::size_t colour = 0;
    if (s.colour != kDefaultColour) {
      auto [it, added] = colourIndex.try_emplace(s.colour->rgb(), plan.colours.size() + 1);
      if (added) plan.colours.push_back(*s.colour);
      colour = it->second;
    }
    const int charset = WrittenCharset(d, font);
    plan.targets[id] = Target{Written{s.bold, s.italic, s.underline, colour, fontNumber[font], s.sizeHalfPoints},
                              CodePageOfCharset(charset, CodePage::Cp1251)};
  }
  // Cyrillic takes two UTF-8 bytes and four of RTF ("\'e0"): about twice the text.
  plan.bytes =
      256 + plan.fontOrder.size() * 64 + plan.colours.size() * 24 + textBytes * 2 + pieces * 12 + marks * 6;
  return plan;
}

void WriteFontTable(ByteBuffer& out, const Document& d, const std::vector<std::size_t>& fontOrder) {
  if (fontOrder.empty()) return;
  out.append("{\\fonttbl");
  for (std::size_t n = 0; n < fontOrder.size(); ++n) {
    const std::size_t font = fontOrder[n];
    const int charset = WrittenCharset(d, font);
    out.append("{\\f");
    AppendNumber(out, static_cast<long long>(n));
    out.append("\\fnil\\fcharset");
    AppendNumber(out, charset);
    out.append(" ");
    if (font < d.fonts().size()) {
      // A ';' would end the name early: write it as a hex byte, which the name keeps.
      const std::string& family = d.fonts()[font].family;
      const CodePageEncoder& encoder = EncoderFor(CodePageOfCharset(charset, CodePage::Cp1251));
      std::size_t start = 0;
      for (std::size_t semi; (semi = family.find(';', start)) != std::string::npos; start = semi + 1) {
        WriteText(out, std::string_view(family).substr(start, semi - start), encoder);
        out.append("\\'3b");
      }
      WriteText(out, std::string_view(family).substr(start), encoder);
    }
    out.append(";}");
  }
  out.append("}");
}

void WriteColourTable(ByteBuffer& out, const std::vector<Colour>& colours) {
  if (colours.empty()) return;
  out.append("{\\colortbl ;");
  for (const Colour colour : colours) {
    out.append("\\red");
    AppendNumber(out, colour.red);
    out.append("\\green");
    AppendNumber(out, colour.green);
    out.append("\\blue");
    AppendNumber(out, colour.blue);
    out.append(";");
  }
  out.append("}");
}

// The control words that take the text from the switches `cur` to `w`, and a space after them.
void WriteSwitches(ByteBuffer& out, const Written& w, const Written& cur) {
  char* p = out.room(96);
  char* const start = p;
  auto word = [&p](std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    p += s.size();
  };
  auto number = [&p](std::size_t v) { p = WriteDecimal(p, static_cast<long long>(v)); };
  if (w.bold != cur.bold) word(w.bold ? "\\b" : "\\b0");
  if (w.italic != cur.italic) word(w.italic ? "\\i" : "\\i0");
  if (w.underline != cur.underline) word(w.underline ? "\\ul" : "\\ulnone");
  if (w.colour != cur.colour) {
    word("\\cf");
    number(w.colour);
  }
  if (w.font != cur.font) {
    word("\\f");
    number(w.font);
  }
  if (w.size != cur.size) {
    word("\\fs");
    number(static_cast<std::size_t>(w.size));
  }
  if (p != start) *p++ = ' ';
  CommitTo(out, p);
}

ByteBuffer Write(const Document& d, TextPos from, TextPos to) {
  const Plan plan = PlanStretch(d, from, to);
  ByteBuffer out;
  out.reserve(plan.bytes);
  out.append("{\\rtf1\\ansi\\ansicpg1251\\deff0");
  WriteFontTable(out, d, plan.fontOrder);
  WriteColourTable(out, plan.colours);
  out.append("\r\n\\viewkind4\\uc1\\pard\\plain ");

  Written cur;
  std::string utf8;  // the piece being written
  ForEachPiece(
      d, from, to,
      [&](const RunExtent& run, std::size_t paragraph) {
        const Target& t = plan.targets[run.style < plan.targets.size() ? run.style : 0];
        WriteSwitches(out, t.w, cur);
        cur = t.w;
        utf8.clear();
        AppendParagraphUtf8(d, paragraph, run.begin, run.end, utf8);
        WriteText(out, utf8, EncoderFor(t.page));
      },
      [&] { out.append("\\par\r\n"); });
  out.append("}");
  return out;
}

}  // namespace

ByteBuffer WriteRtf(const Document& document) {
  return Write(document, TextPos{0, 0}, TextPos{document.paragraphCount(), 0});
}

ByteBuffer WriteRtf(const Document& document, TextPos from, TextPos to) {
  from = Clamp(document, from);
  to = Clamp(document, to);
  if (to < from) to = from;
  return Write(document, from, to);
}

}  // namespace ravenlog::rtf
