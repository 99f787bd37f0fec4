#include "rtf/code_tables.h"

namespace ravenlog::rtf {

namespace {

// A lead byte of a two-byte page has a count of 0 too: the copying loop stops there and the
// reader pairs it with its trail byte.
TextByteTable BuildTextBytes(CodePage page) {
  TextByteTable table{};
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (b == '\\' || b == '{' || b == '}' || IsHiddenControl(static_cast<char32_t>(b)) || IsLeadByte(page, byte)) {
      continue;
    }
    table[b] = ByteTablesOf(page).utf8[b];
  }
  return table;
}

// A symbol font is single-byte even in a two-byte document.
CodePage SymbolPage(CodePage document) { return IsTwoByte(document) ? CodePage::Cp1252 : document; }

TextByteTable BuildSymbolBytes(CodePage page) {
  TextByteTable table = BuildTextBytes(SymbolPage(page));
  table[0xB7] = 0x03A280E2u;  // U+2022: E2 80 A2, three bytes
  return table;
}

template <TextByteTable (*Build)(CodePage)>
std::array<TextByteTable, kCodePageCount> BuildAll() {
  std::array<TextByteTable, kCodePageCount> all{};
  for (std::size_t i = 0; i < kCodePageCount; ++i) all[i] = Build(static_cast<CodePage>(i));
  return all;
}

}  // namespace

bool IsTwoByte(CodePage page) {
  return page == CodePage::Cp932 || page == CodePage::Cp936 || page == CodePage::Cp949 || page == CodePage::Cp950;
}

const TextByteTable& SymbolTextBytes(CodePage page) {
  static const auto all = BuildAll<BuildSymbolBytes>();
  return all[static_cast<std::size_t>(page)];
}

const TextByteTable& TextBytes(CodePage page) {
  static const auto all = BuildAll<BuildTextBytes>();
  return all[static_cast<std::size_t>(page)];
}

CodePage CodePageOfCharset(int charset, CodePage document) {
  switch (charset) {
    case 0: return CodePage::Cp1252;
    case 77: return CodePage::MacRoman;
    case 128: return CodePage::Cp932;
    case 129: return CodePage::Cp949;
    case 134: return CodePage::Cp936;
    case 136: return CodePage::Cp950;
    case 161: return CodePage::Cp1253;
    case 162: return CodePage::Cp1254;
    case 163: return CodePage::Cp1258;
    case 177: return CodePage::Cp1255;
    case 178: return CodePage::Cp1256;
    case 186: return CodePage::Cp1257;
    case 204: return CodePage::Cp1251;
    case 222: return CodePage::Cp874;
    case 238: return CodePage::Cp1250;
    default: return document;
  }
}

}  // namespace ravenlog::rtf
