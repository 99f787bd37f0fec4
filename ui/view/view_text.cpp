#include "ui/view/view_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/memory_hint.h"
#include "common/utf8.h"

namespace ravenlog::view {

qsizetype DecodedText::unitOf(std::size_t byte) const {
  auto it = std::upper_bound(byteOf.begin(), byteOf.end(), static_cast<std::uint32_t>(byte));
  return std::max<qsizetype>(0, (it - byteOf.begin()) - 1);
}

DecodedText DecodeUtf8(std::string_view utf8) {
  DecodedText out;
  const std::size_t n = utf8.size();
  out.text.resize(static_cast<qsizetype>(n));  // UTF-16 never needs more units than UTF-8 bytes
  out.byteOf.resize(n + 1);
  char16_t* dst = reinterpret_cast<char16_t*>(out.text.data());
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t start = i;
    const char32_t cp = NextUtf8(utf8, i);
    if (cp >= 0x10000) {
      out.byteOf[units] = static_cast<std::uint32_t>(start);
      dst[units++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out.byteOf[units] = static_cast<std::uint32_t>(start);
      dst[units++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out.byteOf[units] = static_cast<std::uint32_t>(start);
      // A layout breaks lines only at U+2028, not at a bare line feed.
      dst[units++] = cp == u'\n' ? char16_t{0x2028} : static_cast<char16_t>(cp);
    }
  }
  out.byteOf[units] = static_cast<std::uint32_t>(n);
  out.byteOf.resize(units + 1);
  out.text.resize(static_cast<qsizetype>(units));
  return out;
}

rtf::TextPos DocumentEnd(const rtf::Document& document) {
  const std::size_t count = document.paragraphCount();
  if (count == 0) return {};
  return {count - 1, document.paragraphText(count - 1).size()};
}

rtf::TextPos ClampPos(const rtf::Document& document, rtf::TextPos pos) {
  if (document.paragraphCount() == 0) return {};
  const rtf::TextPos end = DocumentEnd(document);
  if (pos > end) return end;
  const std::string_view text = document.paragraphText(pos.paragraph);
  pos.offset = CharBoundaryAtOrBefore(text, pos.offset);
  return pos;
}

namespace {

// Calls f(paragraph, begin, end) for the byte range of every paragraph in [from, to).
template <typename F>
void ForEachParagraph(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to, F f) {
  if (document.paragraphCount() == 0) return;
  from = ClampPos(document, from);
  to = ClampPos(document, to);
  if (to < from) std::swap(from, to);
  for (std::size_t p = from.paragraph; p <= to.paragraph; ++p) {
    const std::size_t begin = p == from.paragraph ? from.offset : 0;
    const std::size_t end = p == to.paragraph ? to.offset : document.paragraphText(p).size();
    f(p, begin, end);
  }
}

void AppendEscaped(QByteArray& out, std::string_view text) {
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> table{};
    table['&'] = table['<'] = table['>'] = table['"'] = true;
    return table;
  }();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!kSpecial[c]) continue;
    out.append(text.data() + start, static_cast<qsizetype>(i - start));
    switch (c) {
      case '&':
        out.append("&amp;");
        break;
      case '<':
        out.append("&lt;");
        break;
      case '>':
        out.append("&gt;");
        break;
      default:
        out.append("&quot;");
        break;
    }
    start = i + 1;
  }
  out.append(text.data() + start, static_cast<qsizetype>(text.size() - start));
}

std::string SpanTag(const rtf::Document& document, const rtf::CharStyle& style) {
  std::string tag = "<span style=\"";
  if (style.font < document.fonts().size()) {
    std::string family;
    for (char c : document.fonts()[style.font].family) {
      if (c == '\'' || c == '"' || c == '<' || c == '>' || c == '&' || c == '\\') continue;
      family += c;
    }
    tag += "font-family:'" + family + "',sans-serif;";
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "font-size:%gpt;", style.sizeHalfPoints / 2.0);
  tag += buffer;
  if (style.colour != rtf::kDefaultColour) {
    std::snprintf(buffer, sizeof buffer, "color:#%06x;",
                  static_cast<unsigned>(style.colour->rgb()));
    tag += buffer;
  }
  if (style.bold) tag += "font-weight:bold;";
  if (style.italic) tag += "font-style:italic;";
  if (style.underline) tag += "text-decoration:underline;";
  tag += "\">";
  return tag;
}

}  // namespace

QByteArray PlainTextUtf8(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to) {
  QByteArray out;
  std::size_t size = 0;
  ForEachParagraph(document, from, to,
                   [&](std::size_t, std::size_t b, std::size_t e) { size += e - b + 1; });
  out.reserve(static_cast<qsizetype>(size));
  AdviseHugePages(out.data(), static_cast<std::size_t>(out.capacity()));
  bool first = true;
  ForEachParagraph(document, from, to, [&](std::size_t p, std::size_t b, std::size_t e) {
    if (!first) out.append('\n');
    first = false;
    const std::string_view text = document.paragraphText(p);
    out.append(text.data() + b, static_cast<qsizetype>(e - b));
  });
  return out;
}

QByteArray HtmlUtf8(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to) {
  std::vector<std::string> tags;
  tags.reserve(document.styles().size());
  std::size_t longestTag = 0;
  for (const rtf::CharStyle& style : document.styles()) {
    tags.push_back(SpanTag(document, style));
    longestTag = std::max(longestTag, tags.back().size());
  }
  static constexpr std::string_view kHead =
      "<html><head><meta charset=\"utf-8\"></head><body>"
      "<!--StartFragment--><div style=\"white-space:pre-wrap\">";
  static constexpr std::string_view kTail = "</div><!--EndFragment--></body></html>";
  static constexpr std::string_view kEndSpan = "</span>";
  static constexpr std::string_view kBreak = "<br>\n";

  std::size_t estimate = kHead.size() + kTail.size();
  ForEachParagraph(document, from, to, [&](std::size_t p, std::size_t b, std::size_t e) {
    estimate +=
        (e - b) + kBreak.size() + document.paragraphRuns(p).size() * (longestTag + kEndSpan.size());
  });
  QByteArray out;
  out.reserve(static_cast<qsizetype>(estimate + estimate / 64));
  AdviseHugePages(out.data(), static_cast<std::size_t>(out.capacity()));
  out.append(kHead.data(), static_cast<qsizetype>(kHead.size()));
  bool first = true;
  ForEachParagraph(document, from, to, [&](std::size_t p, std::size_t b, std::size_t e) {
    if (!first) out.append(kBreak.data(), static_cast<qsizetype>(kBreak.size()));
    first = false;
    const std::string_view text = document.paragraphText(p);
    for (const rtf::RunExtent run : document.runExtents(p, b, e)) {
      const std::string& tag = tags[run.style];
      out.append(tag.data(), static_cast<qsizetype>(tag.size()));
      AppendEscaped(out, text.substr(run.begin, run.end - run.begin));
      out.append(kEndSpan.data(), static_cast<qsizetype>(kEndSpan.size()));
    }
  });
  out.append(kTail.data(), static_cast<qsizetype>(kTail.size()));
  return out;
}

}  // namespace ravenlog::view
