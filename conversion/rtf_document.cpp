#include "conversion/rtf_document.h"

#include <charconv>

#include "common/codepage.h"
#include "common/rtf_escape.h"
#include "common/utf8.h"

namespace ravenlog {
namespace {

// Appends UTF-8 text as Windows-1251 RTF text: backslashes and braces escaped, and characters the
// code page lacks as \uN? (N a signed UTF-16 unit), so nothing of the text is lost.
void AppendTextAsCp1251(std::string& out, std::string_view utf8) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = NextUtf8(utf8, pos);
    if (c < 0x80 && detail::IsRtfSpecial(static_cast<char>(c))) {
      detail::AppendEscapedSpecial(out, static_cast<char>(c));
    } else if (const int byte = EncodeByte(CodePage::Cp1251, c); byte >= 0) {
      out.push_back(static_cast<char>(byte));
    } else {
      detail::AppendUnicodeEscape(out, c);
    }
  }
}

std::string BoldMessageLines(std::string_view firstUtf8, std::string_view secondUtf8) {
  std::string body = "\\b\\cf2 ";
  AppendTextAsCp1251(body, firstUtf8);
  body += " \\b0\\cf0\\par\\b\\cf2 ";
  AppendTextAsCp1251(body, secondUtf8);
  body += " \\b0\\cf0";
  return body;
}

}  // namespace

std::string BuildRtfHeader(const ChannelSettings& settings) {
  std::string header =
      "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}"
      "{\\f1\\fnil\\fcharset204 MS Sans Serif;}}{\\colortbl ;";
  // Each component as the number the options window shows for its text: a hand-edited "0}" or
  // "\par evil" must not reach the document, nor "-5" or a byte-order mark be read one way here
  // and another way by other readers. The texts the program writes come out unchanged.
  auto component = [&](int row, int column) {
    header += std::to_string(ComponentForDisplay(settings.at(row, column)));
  };
  for (int row = 0; row < kChannelCount; ++row) {
    header += "\\red";
    component(row, 1);
    header += "\\green";
    component(row, 2);
    header += "\\blue";
    component(row, 3);
    header += ';';
  }
  header += "}\\viewkind4\\uc1\\pard\\cf1\\lang1049\\f0\\fs24";
  return header;
}

std::string BuildInfoLine(std::string_view pathUtf8, std::size_t lineCount) {
  std::string line = "\\b\\cf1 ";
  AppendTextAsCp1251(line, "Файл: ");
  AppendTextAsCp1251(line, pathUtf8);
  AppendTextAsCp1251(line, " Строк: ");
  line += std::to_string(lineCount);
  line += " \\b0\\cf0\\par";
  return line;
}

std::string BuildRtfDocument(std::string_view pathUtf8, std::size_t lineCount, std::string_view body,
                             const ChannelSettings& settings) {
  std::string document = BuildRtfHeader(settings);
  document += BuildInfoLine(pathUtf8, lineCount);
  document.reserve(document.size() + body.size() + kRtfTrailer.size());
  document += body;
  document += kRtfTrailer;
  return document;
}

std::size_t EscapedRtfSize(std::string_view text) {
  std::size_t size = text.size();
  const char* p = text.data();
  const char* end = p + text.size();
  while ((p = detail::FindRtfSpecial(p, end)) != end) {
    ++size;
    ++p;
  }
  return size;
}

void AppendEscapedRtf(std::string& out, std::string_view text) {
  out.reserve(out.size() + EscapedRtfSize(text));
  detail::AppendEscaped(out, text.data(), text.data() + text.size());
}

std::string FormatFailureBody() {
  return BoldMessageLines("СТАРЫЙ ИЛИ НЕИЗВЕСТНЫЙ ФОРМАТ ЛОГ-ФАЙЛА", "не поддерживается");
}

std::string ReadFailureBody(std::string_view reasonUtf8) {
  return BoldMessageLines("НЕ УДАЛОСЬ ПРОЧИТАТЬ ЛОГ-ФАЙЛ", reasonUtf8);
}

}  // namespace ravenlog
