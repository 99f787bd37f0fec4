#include "rtf/code_tables.h"

namespace ravenlog::rtf {

namespace {

TextByteTable BuildTextBytes(CodePage page) {
  TextByteTable table{};
  for (int b = 0; b < 256; ++b) {
    if (b == '\\' || b == '{' || b == '}' || IsHiddenControl(static_cast<char32_t>(b))) continue;
    char32_t cp = b < 0x80 ? static_cast<char32_t>(b) : DecodeByte(page, static_cast<unsigned char>(b));
    char bytes[4] = {};
    const int n = EncodeUtf8(cp, bytes);  // code-page bytes never need four
    std::uint32_t entry = static_cast<std::uint32_t>(n) << 24;
    for (int i = 0; i < n && i < 3; ++i)
      entry |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    table[b] = entry;
  }
  return table;
}

}  // namespace

static TextByteTable BuildSymbolBytes(CodePage page) {
  TextByteTable table = TextBytes(page);
  table[0xB7] = 0x03A280E2u;  // U+2022: E2 80 A2, three bytes
  return table;
}

const TextByteTable& SymbolTextBytes(CodePage page) {
  static const TextByteTable cp1251 = BuildSymbolBytes(CodePage::Cp1251);
  static const TextByteTable cp1252 = BuildSymbolBytes(CodePage::Cp1252);
  return page == CodePage::Cp1251 ? cp1251 : cp1252;
}

const TextByteTable& TextBytes(CodePage page) {
  static const TextByteTable cp1251 = BuildTextBytes(CodePage::Cp1251);
  static const TextByteTable cp1252 = BuildTextBytes(CodePage::Cp1252);
  return page == CodePage::Cp1251 ? cp1251 : cp1252;
}

CodePage CodePageOfCharset(int charset, CodePage document) {
  if (charset == 204) return CodePage::Cp1251;
  if (charset == 0) return CodePage::Cp1252;
  return document;
}

}  // namespace ravenlog::rtf
