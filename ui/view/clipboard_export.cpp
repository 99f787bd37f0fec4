/*
 * Turns a range of a document into plain text, HTML or RTF bytes for the clipboard when a program
 * asks. A SelectionMimeData holds the shared document and the two ends of the range; retrieveData
 * picks the writer by MIME type and builds the bytes anew on each request. The plain and HTML
 * writers walk the range paragraph by paragraph twice, first to size the buffer and then to fill
 * it. The HTML writer goes run by run, with one ready-made span tag per style.
 */
#include "ui/view/clipboard_export.h"

#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/byte_buffer.h"
#include "common/platform.h"
#include "rtf/writer.h"
#include "ui/view/memory_release.h"
#include "ui/view/view_text.h"

namespace ravenlog::view {

namespace {

// Calls f(paragraph, begin, end) for the byte range of every paragraph in [from, to).
template <typename F>
void ForEachParagraph(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to, F f) {
  if (document.paragraphCount() == 0) return;
  from = ClampPos(document, from);
  to = ClampPos(document, to);
  if (to < from) std::swap(from, to);
  // The last paragraph is visited even when to is at its start, so a range ending there still gets
  // the break before it. From {2, 5} to {4, 3} the calls are (2, 5, size), (3, 0, size) and (4, 0,
  // 3).
  for (std::size_t p = from.paragraph; p <= to.paragraph; ++p) {
    const std::size_t begin = p == from.paragraph ? from.offset : 0;
    const std::size_t end = p == to.paragraph ? to.offset : document.paragraphSize(p);
    f(p, begin, end);
  }
}

// Indexed by byte value. The bytes of a multi-byte UTF-8 character are all 0x80 or above, so a
// byte scan cannot mistake a part of one for a reserved character.
constexpr auto kHtmlSpecial = [] {
  std::array<bool, 256> table{};
  table['&'] = table['<'] = table['>'] = table['"'] = true;
  return table;
}();

bool HasHtmlSpecial(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return kHtmlSpecial[static_cast<unsigned char>(c)]; });
}

// Copies the stretches between reserved characters whole: for a<b it appends a, then the entity,
// and the tail b after the loop. text must not point into out, as appending may move out's buffer.
void AppendEscaped(QByteArray& out, std::string_view text) {
  static constexpr const auto& kSpecial = kHtmlSpecial;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!kSpecial[c]) continue;
    out.append(text.data() + start, static_cast<qsizetype>(i - start));
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      default: out.append("&quot;"); break;
    }
    start = i + 1;
  }
  out.append(text.data() + start, static_cast<qsizetype>(text.size() - start));
}

std::string SpanTag(const rtf::Document& document, const rtf::CharStyle& style) {
  std::string tag = "<span style=\"";
  if (style.font < document.fonts().size()) {
    std::string family;
    // Drops the characters that would end the quoted name or the style attribute, or start a tag,
    // an entity or a CSS escape.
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
    std::snprintf(buffer, sizeof buffer, "color:#%06x;", static_cast<unsigned>(style.colour->rgb()));
    tag += buffer;
  }
  if (style.bold) tag += "font-weight:bold;";
  if (style.italic) tag += "font-style:italic;";
  if (style.underline) tag += "text-decoration:underline;";
  tag += "\">";
  return tag;
}

const QString kPlainType = QStringLiteral("text/plain");
const QString kHtmlType = QStringLiteral("text/html");
const QString kRtfTypes[2] = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")};

}  // namespace

QByteArray PlainTextUtf8(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to) {
  QByteArray out;
  std::size_t size = 0;
  ForEachParagraph(document, from, to, [&](std::size_t p, std::size_t b, std::size_t e) {
    // One byte extra per paragraph for its newline. The first needs none, so the sum is one too
    // high and the final resize cuts it off. For paragraphs ab and c: 3 + 2 + 4 = 9 bytes set
    // aside, 4 written.
    size += rtf::Utf8Size(document, p, b, e) + 1;
  });
  // Decoded in place; a character's last store may write up to four bytes.
  out.resize(static_cast<qsizetype>(size) + 4);
  AdviseHugePages(out.data(), static_cast<std::size_t>(out.capacity()));
  char* o = out.data();
  bool first = true;
  ForEachParagraph(document, from, to, [&](std::size_t p, std::size_t b, std::size_t e) {
    if (!first) *o++ = '\n';
    first = false;
    o = rtf::WriteParagraphUtf8(document, p, b, e, o);
  });
  out.resize(static_cast<qsizetype>(o - out.data()));
  return out;
}

QByteArray HtmlUtf8(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to) {
  std::vector<std::string> tags;
  // Indexed by style id below, so the entries must follow the order of styles().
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
    // Counts the runs of the whole paragraph, even those outside the range, each at the longest
    // tag, so this part errs upwards. Escapes are not counted; the extra 1/64 leaves room for
    // some.
    estimate += rtf::Utf8Size(document, p, b, e) + kBreak.size() +
                document.paragraphRuns(p).size() * (longestTag + kEndSpan.size());
  });
  QByteArray out;
  out.reserve(static_cast<qsizetype>(estimate) + static_cast<qsizetype>(estimate / 64));
  AdviseHugePages(out.data(), static_cast<std::size_t>(out.capacity()));
  out.append(kHead.data(), static_cast<qsizetype>(kHead.size()));
  std::string utf8;  // the run being written
  bool first = true;
  ForEachParagraph(document, from, to, [&](std::size_t p, std::size_t b, std::size_t e) {
    if (!first) out.append(kBreak.data(), static_cast<qsizetype>(kBreak.size()));
    first = false;
    for (const rtf::RunExtent run : document.runExtents(p, b, e)) {
      const std::string& tag = tags[run.style];
      out.append(tag.data(), static_cast<qsizetype>(tag.size()));
      // Decoded in place; escaped through a copy only when it holds a character HTML reserves.
      const qsizetype at = out.size();
      const qsizetype room = at + static_cast<qsizetype>(rtf::Utf8Bound(document, p, run.begin, run.end));
      // Grows by at least half, so that many small runs do not each cause a reallocation.
      if (room > out.capacity()) out.reserve(std::max(room, out.capacity() + out.capacity() / 2));
      out.resize(room);
      char* const end = rtf::WriteParagraphUtf8(document, p, run.begin, run.end, out.data() + at);
      out.resize(static_cast<qsizetype>(end - out.data()));
      const std::string_view piece(out.constData() + at, static_cast<std::size_t>(out.size() - at));
      if (HasHtmlSpecial(piece)) {
        // The copy is needed because AppendEscaped writes over the very bytes piece points at,
        // once out is cut back to at.
        utf8.assign(piece);
        out.resize(at);
        AppendEscaped(out, utf8);
      }
      out.append(kEndSpan.data(), static_cast<qsizetype>(kEndSpan.size()));
    }
  });
  out.append(kTail.data(), static_cast<qsizetype>(kTail.size()));
  return out;
}

SelectionMimeData::SelectionMimeData(std::shared_ptr<const rtf::Document> document, rtf::TextPos from,
                                     rtf::TextPos to, Forms forms)
    : document_(std::move(document)), from_(from), to_(to), forms_(forms) {}

SelectionMimeData::~SelectionMimeData() {
  // The clipboard let go of a document the view has replaced since.
  if (document_.use_count() == 1) {
    // Let go here and not by the member's own destructor, which would run after ReturnFreedMemory
    // and so free the document too late for it.
    document_.reset();
    ReturnFreedMemory();
  }
}

QStringList SelectionMimeData::formats() const {
  if (forms_ == PlainText) return {kPlainType};
  return {kPlainType, kHtmlType, kRtfTypes[0], kRtfTypes[1]};
}

bool SelectionMimeData::hasFormat(const QString& type) const { return formats().contains(type); }

QVariant SelectionMimeData::retrieveData(const QString& type, QMetaType) const {
  // UTF-8 bytes under text/plain read back as text; they spare a UTF-16 copy of a whole log.
  if (type == kPlainType) return PlainTextUtf8(*document_, from_, to_);
  if (forms_ == PlainText) return {};
  if (type == kHtmlType) return HtmlUtf8(*document_, from_, to_);
  if (type == kRtfTypes[0] || type == kRtfTypes[1]) {
    const ByteBuffer rtf = rtf::WriteRtf(*document_, from_, to_);
    // QByteArray copies the bytes, so the ByteBuffer can go at the end of the block.
    return QByteArray(rtf.data(), static_cast<qsizetype>(rtf.size()));
  }
  return {};
}

std::unique_ptr<QMimeData> ExportSelection(std::shared_ptr<const rtf::Document> document, rtf::TextPos from,
                                           rtf::TextPos to) {
  return std::make_unique<SelectionMimeData>(std::move(document), from, to, SelectionMimeData::AllForms);
}

}  // namespace ravenlog::view
