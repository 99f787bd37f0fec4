#include "ui/view/clipboard_export.h"

#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cstdio>
#include <future>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/byte_buffer.h"
#include "common/platform.h"
#include "rtf/writer.h"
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

// Holds the RTF of a copied selection as the writer made it: copying a whole log's worth of RTF
// into a QByteArray up front costs a third of a second, so it is copied when a paste asks for it.
class SelectionMimeData : public QMimeData {
 public:
  void setRtf(ByteBuffer rtf) { rtf_ = std::move(rtf); }

  QStringList formats() const override {
    QStringList list = QMimeData::formats();
    list << kRtfTypes[0] << kRtfTypes[1];
    return list;
  }
  bool hasFormat(const QString& type) const override { return IsRtf(type) || QMimeData::hasFormat(type); }

 protected:
  QVariant retrieveData(const QString& type, QMetaType as) const override {
    if (IsRtf(type)) return QByteArray(rtf_.data(), static_cast<qsizetype>(rtf_.size()));
    return QMimeData::retrieveData(type, as);
  }

 private:
  static inline const QString kRtfTypes[2] = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")};
  static bool IsRtf(const QString& type) { return type == kRtfTypes[0] || type == kRtfTypes[1]; }
  ByteBuffer rtf_;
};

}  // namespace

QByteArray PlainTextUtf8(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to) {
  QByteArray out;
  std::size_t size = 0;
  ForEachParagraph(document, from, to, [&](std::size_t, std::size_t b, std::size_t e) { size += e - b + 1; });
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
    estimate += (e - b) + kBreak.size() + document.paragraphRuns(p).size() * (longestTag + kEndSpan.size());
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

std::unique_ptr<QMimeData> ExportSelection(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to) {
  // The three forms only read the document; built side by side, a whole log copies in the time
  // of the slowest one.
  auto rtf = std::async(std::launch::async, [&] { return rtf::WriteRtf(document, from, to); });
  auto html = std::async(std::launch::async, [&] { return HtmlUtf8(document, from, to); });
  auto mime = std::make_unique<SelectionMimeData>();
  // UTF-8 bytes under text/plain read back as text; they spare a UTF-16 copy of a whole log.
  mime->setData(QStringLiteral("text/plain"), PlainTextUtf8(document, from, to));
  mime->setData(QStringLiteral("text/html"), html.get());
  mime->setRtf(rtf.get());
  return mime;
}

PlainSelectionMimeData::PlainSelectionMimeData(const rtf::Document& document, rtf::TextPos from, rtf::TextPos to)
    : document_(&document), from_(from), to_(to) {}

void PlainSelectionMimeData::detach() {
  text();
  document_ = nullptr;
}

QStringList PlainSelectionMimeData::formats() const { return {QStringLiteral("text/plain")}; }

bool PlainSelectionMimeData::hasFormat(const QString& type) const { return type == QStringLiteral("text/plain"); }

QVariant PlainSelectionMimeData::retrieveData(const QString& type, QMetaType) const {
  if (type != QStringLiteral("text/plain")) return {};
  return text();
}

const QByteArray& PlainSelectionMimeData::text() const {
  if (!text_) text_ = document_ != nullptr ? PlainTextUtf8(*document_, from_, to_) : QByteArray();
  return *text_;
}

}  // namespace ravenlog::view
