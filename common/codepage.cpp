/*
 * Translates between bytes and characters by table. DecodeByte and IsLeadByte read the upper half
 * of a page from kHigh, whose entries must stand in the order of the CodePage values because the
 * page is the index. In a two-byte page a mark in that table tells lead bytes apart; DecodePair
 * takes such a byte with its trail byte and finds the character through a row and a pool.
 * EncoderFor supplies the opposite direction.
 */
#include "common/codepage.h"

#include <array>
#include <memory>

#include "common/utf8.h"

namespace ravenlog {
namespace {

// A lead byte of a two-byte page: its trail bytes run from `first` to `last` (first > last: not a
// lead byte), their characters from `offset` in the page's pool.
struct DoubleByteRow {
  std::uint32_t offset;
  std::uint8_t first;
  std::uint8_t last;
};

// Stands in the kHigh tables for a lead byte; U+FFFE is a noncharacter in Unicode, so the mark
// cannot clash with a real character.
constexpr char16_t kLeadMark = 0xFFFE;

#include "common/generated/code_page_tables.inc"

struct DoubleBytePage {
  const DoubleByteRow* rows;
  const char16_t* pool;
};

// Code points of the bytes 0x80 to 0xFF, by CodePage.
constexpr std::array<const std::array<char16_t, 128>*, kCodePageCount> kHigh{
    &kCp1251High, &kCp1252High,   &kCp874High,  &kCp1250High, &kCp1253High, &kCp1254High,
    &kCp1255High, &kCp1256High,   &kCp1257High, &kCp1258High, &kCp437High,  &kCp850High,
    &kCp866High,  &kMacRomanHigh, &kCp932High,  &kCp936High,  &kCp949High,  &kCp950High,
};

constexpr DoubleBytePage DoubleByte(CodePage page) {
  switch (page) {
    case CodePage::Cp932: return {kCp932Rows, kCp932Pool};
    case CodePage::Cp936: return {kCp936Rows, kCp936Pool};
    case CodePage::Cp949: return {kCp949Rows, kCp949Pool};
    case CodePage::Cp950: return {kCp950Rows, kCp950Pool};
    default: return {nullptr, nullptr};
  }
}

constexpr CodePageEncoder kCp1251Encoder(kCp1251High);
constexpr CodePageEncoder kCp1252Encoder(kCp1252High);

}  // namespace

std::optional<CodePage> CodePageOfNumber(int number) {
  switch (number) {
    case 874: return CodePage::Cp874;
    case 1250: return CodePage::Cp1250;
    case 1251: return CodePage::Cp1251;
    case 1252: return CodePage::Cp1252;
    case 1253: return CodePage::Cp1253;
    case 1254: return CodePage::Cp1254;
    case 1255: return CodePage::Cp1255;
    case 1256: return CodePage::Cp1256;
    case 1257: return CodePage::Cp1257;
    case 1258: return CodePage::Cp1258;
    case 437: return CodePage::Cp437;
    case 850: return CodePage::Cp850;
    case 866: return CodePage::Cp866;
    case 10000: return CodePage::MacRoman;
    // Both numbers lead to the same tables.
    case 932:
    case 10001: return CodePage::Cp932;
    case 936: return CodePage::Cp936;
    case 949: return CodePage::Cp949;
    case 950: return CodePage::Cp950;
    default: return std::nullopt;
  }
}

char32_t DecodeByte(CodePage page, unsigned char byte) {
  if (byte < 0x80) return byte;
  const char16_t c = (*kHigh[static_cast<std::size_t>(page)])[byte - 0x80];
  return c == kLeadMark ? 0xFFFD : c;
}

bool IsLeadByte(CodePage page, unsigned char byte) {
  return byte >= 0x80 && (*kHigh[static_cast<std::size_t>(page)])[byte - 0x80] == kLeadMark;
}

char32_t DecodePair(CodePage page, unsigned char lead, unsigned char trail) {
  const DoubleBytePage table = DoubleByte(page);
  if (table.rows == nullptr) return 0;
  const DoubleByteRow& row = table.rows[lead];
  // An empty row has first > last, so every trail byte fails here and gives 0. With offset 100 and
  // first 0x40, trail 0x42 reads pool[102].
  if (trail < row.first || trail > row.last) return 0;
  return table.pool[row.offset + (trail - row.first)];
}

const CodePageEncoder& EncoderFor(CodePage page) {
  if (page == CodePage::Cp1251) return kCp1251Encoder;
  if (page == CodePage::Cp1252) return kCp1252Encoder;
  // The other pages are rare: their encoders are made on first use.
  static const auto others = [] {
    std::array<std::unique_ptr<CodePageEncoder>, kCodePageCount> made;
    // Makes the encoders of all pages at once; the array is static, so the reference returned
    // below stays valid after the call.
    for (std::size_t i = 0; i < kCodePageCount; ++i) made[i] = std::make_unique<CodePageEncoder>(*kHigh[i]);
    return made;
  }();
  return *others[static_cast<std::size_t>(page)];
}

// Decodes each byte alone: in a two-byte page a lead byte becomes U+FFFD and its trail byte is
// decoded by itself, so text with pairs needs IsLeadByte and DecodePair.
std::string DecodeToUtf8(CodePage page, std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) AppendUtf8(out, DecodeByte(page, static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace ravenlog
