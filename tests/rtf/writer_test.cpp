/*
 * Checks the RTF writer mainly by round trip: a document is built with DocumentBuilder, written by
 * WriteRtf, read back by ReadRtf and compared through SameContent or its plain text. Some tests
 * also search the written RTF itself, for escapes, code page bytes and table entries that a round
 * trip alone would not show. The range tests write the part between two places and compare the
 * text that comes back. The property tests repeat both checks over random documents from fixed
 * seeds, after removing from the expected text the controls that reading drops. A failed round
 * trip can come from the writer or the reader.
 */
#include "rtf/writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/utf8.h"
#include "conversion/rtf_document.h"
#include "rtf/code_tables.h"
#include "rtf/reader.h"
#include "tests/core/test_support.h"
#include "tests/rtf/rtf_test_support.h"

namespace ravenlog::rtf {
namespace {

using test::Plain;

constexpr Colour RgbOf(int r, int g, int b) {
  return Colour{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

// A small document with what the writer must carry: fonts with different character sets,
// colours, every flag, sizes, escapes, characters in and out of Windows-1251, empty paragraphs.
Document Fixture() {
  DocumentBuilder b;
  const auto sans = b.addFont(Font{"MS Sans Serif", 204});
  const auto courier = b.addFont(Font{"Courier New", 0});
  // No style refers to this font, so the writer must leave it out. WritesCompactSevenBitRtf looks
  // for its name in the output.
  b.addFont(Font{"Unused", 0});
  // The name holds the characters that end an entry, open or close a group and start a control
  // word. Unescaped, they would break up the font table.
  const auto odd = b.addFont(Font{"Шрифт; {с} \\ знаками", 204});
  CharStyle plain{kDefaultColour, sans, 24, false, false, false};
  CharStyle red = plain;
  red.colour = RgbOf(255, 0, 0);
  red.bold = true;
  CharStyle mono{RgbOf(0, 128, 0), courier, 20, false, true, true};
  CharStyle fancy{RgbOf(1, 2, 3), odd, 3276, true, true, false};
  b.append("Файл: C:\\logs\\{x}.log Строк: 3 ", b.intern(red));
  b.endParagraph();
  b.endParagraph();  // empty
  b.append("Tab\there, nbsp\u00A0and\u2011hyphen ", b.intern(plain));
  b.append("café € ’ — 日本 \U0001F600 ", b.intern(mono));
  b.append("ёЁ№ ", b.intern(fancy));
  b.endParagraph();
  b.append("last", b.intern(plain));
  b.endParagraph();
  b.endParagraph();  // a trailing empty paragraph
  return b.finish();
}

TEST(Writer, RoundTripKeepsTheContent) {
  const Document doc = Fixture();
  // SameContent has to hold although the writer drops the unused font, so font numbers may differ
  // between the two documents.
  const std::string rtf = WriteRtf(doc).take();
  const Document back = ReadRtf(rtf);
  EXPECT_TRUE(SameContent(back, doc)) << rtf << "\n---\n" << Plain(back);
  // The text line, the empty one, the mixed line, "last" and the trailing empty one make five.
  // Losing the final empty paragraph would give four.
  EXPECT_EQ(back.paragraphCount(), 5u);
}

// The text is written in Windows-1251 or 1252: fonts of other code pages must not read it back
// in theirs.
TEST(Writer, RoundTripOfFontsInOtherCodePages) {
  DocumentBuilder b;
  // One run for each character set, all in one paragraph, so the writer has to change fonts
  // between runs of the same text.
  for (const int charset : {238, 128, 161, 77, 2}) {
    const auto font = b.addFont(Font{"Шрифт " + std::to_string(charset), charset});
    b.append("Ёж čř αβ 日本 é ", b.intern(CharStyle{kDefaultColour, font, 24, false, false, false}));
  }
  b.endParagraph();
  const Document doc = b.finish();
  const std::string rtf = WriteRtf(doc).take();
  EXPECT_TRUE(SameContent(ReadRtf(rtf), doc)) << rtf << "\n---\n" << Plain(ReadRtf(rtf));
  EXPECT_NE(rtf.find("\\'a8\\'e6 \\u269?\\u345? \\u945?\\u946?"), std::string::npos) << rtf;  // "Ёж čř αβ"
  // Under character set 238 a reader would decode \'a8 in another code page and lose the Ё, so the
  // font must not be declared with it.
  EXPECT_EQ(rtf.find("\\fcharset238"), std::string::npos) << rtf;
}

TEST(Writer, WritesCompactSevenBitRtf) {
  const std::string rtf = WriteRtf(Fixture()).take();
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl", 0), 0u) << rtf;
  EXPECT_EQ(rtf.back(), '}');
  // The loop variable is unsigned because a plain char may be signed: a byte from 0x80 up would
  // then be negative and pass the comparison.
  for (unsigned char c : rtf) ASSERT_LT(c, 0x80) << rtf;
  EXPECT_NE(rtf.find("\\'d4\\'e0\\'e9\\'eb"), std::string::npos);  // "Файл" as Windows-1251 bytes
  EXPECT_NE(rtf.find("C:\\\\logs\\\\\\{x\\}.log"), std::string::npos);
  EXPECT_NE(rtf.find("Tab\\tab here, nbsp\\~and\\_hyphen"), std::string::npos);
  EXPECT_NE(rtf.find("caf\\'e9"), std::string::npos);             // the Windows-1252 font's own code page
  EXPECT_NE(rtf.find("\\u26085?\\u26412?"), std::string::npos);   // 日本
  EXPECT_NE(rtf.find("\\u-10179?\\u-8704?"), std::string::npos);  // U+1F600 as a surrogate pair
  EXPECT_NE(rtf.find("\\uc1"), std::string::npos);
  EXPECT_EQ(rtf.find("Unused"), std::string::npos);  // only fonts in use
  // The lone ";" is entry 0, the default colour, so the first real colour is number 1.
  EXPECT_NE(rtf.find("{\\colortbl ;\\red255\\green0\\blue0;"), std::string::npos);
}

TEST(Writer, RoundTripOfAConvertedDocument) {
  const std::string source = ravenlog::test::Cp1251(
      "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}"
      "{\\f1\\fnil\\fcharset204 MS Sans Serif;}}{\\colortbl ;\\red10\\green20\\blue30;\\red200\\green0\\blue0;}"
      "\\viewkind4\\uc1\\pard\\cf1\\lang1049\\f0\\fs24\\b\\cf1 Файл: C:\\\\x.log Строк: 2 \\b0\\cf0\\par"
      "\\par\\b\\cf1 Привет \\{мир\\} \\b0\\cf0\\par\\cf2 text \\cf0\\par }");
  const Document doc = ReadRtf(source);
  const Document back = ReadRtf(WriteRtf(doc));
  EXPECT_TRUE(SameContent(back, doc));
  // The text ends after "text " without a '\n': the last \par closes its paragraph and does not
  // open another.
  EXPECT_EQ(Plain(back), "Файл: C:\\x.log Строк: 2 \n\nПривет {мир} \ntext ");
  EXPECT_TRUE(SameContent(ReadRtf(WriteRtf(ReadRtf(kInitialViewDocument))), ReadRtf(kInitialViewDocument)));
}

TEST(Writer, EmptyDocument) {
  const Document empty = DocumentBuilder().finish();
  const std::string rtf = WriteRtf(empty).take();
  EXPECT_EQ(ReadRtf(rtf).paragraphCount(), 0u) << rtf;
  // Both places lie beyond a document of no paragraphs, so they have to be clamped before any
  // paragraph is looked up.
  EXPECT_EQ(ReadRtf(WriteRtf(empty, {3, 4}, {9, 9})).paragraphCount(), 0u);
}

// ---- ranges --------------------------------------------------------------------------------

struct RangeCase {
  const char* name;
  // A place is a paragraph index and an offset in the paragraph's stored bytes, not in characters.
  // The range stops before `to`.
  TextPos from, to;
  std::string text;  // what reading the written range gives
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RangeCase. Without it a failure would print the parameter as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class WriterRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(WriterRange, WritesTheTextBetweenTheTwoPlaces) {
  DocumentBuilder b;
  b.addFont(Font{"Arial", 204});
  CharStyle bold;
  bold.bold = true;
  b.append("Привет ", b.intern(CharStyle{}));
  b.append("мир", b.intern(bold));
  b.endParagraph();
  b.append("second", b.intern(CharStyle{}));
  b.endParagraph();
  // This paragraph is left open: finish() still keeps it, as the case Whole shows.
  b.append("third", b.intern(bold));
  const Document doc = b.finish();
  const Document part = ReadRtf(WriteRtf(doc, GetParam().from, GetParam().to));
  EXPECT_EQ(Plain(part), GetParam().text);
}

// "Привет" takes bytes 0 to 11, the space 12 and "мир" 13 to 18. So {0, 10} to {0, 17} gives "т
// ми", and {0, 1} to {0, 3} moves back to 0 and 2, which leaves "П".
const RangeCase kRanges[] = {
    {"Whole", {0, 0}, {3, 0}, "Привет мир\nsecond\nthird"},
    {"InsideOneRun", {0, 4}, {0, 10}, "иве"},
    {"AcrossRuns", {0, 10}, {0, 17}, "т ми"},
    {"AcrossParagraphs", {0, 13}, {2, 2}, "мир\nsecond\nth"},
    {"UpToAParagraphEnd", {1, 0}, {1, 6}, "second"},
    {"IncludingTheParagraphMark", {1, 3}, {2, 0}, "ond"},
    {"MidCharacterOffsetsMoveBack", {0, 1}, {0, 3}, "П"},
    {"BeyondTheEndClamped", {2, 3}, {99, 99}, "rd"},
    {"OffsetBeyondParagraphClamped", {1, 100}, {2, 100}, "\nthird"},
    {"Empty", {1, 2}, {1, 2}, ""},
    {"Reversed", {2, 0}, {0, 0}, ""},
};

// The name of each case becomes part of the test's name, so it must be unique in its table and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Writer, WriterRange, ::testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriterRange, KeepsTheStylesOfThePart) {
  DocumentBuilder b;
  b.addFont(Font{"Arial", 204});
  CharStyle red;
  red.colour = RgbOf(255, 0, 0);
  red.underline = true;
  b.append("plain ", b.intern(CharStyle{}));
  b.append("red", b.intern(red));
  const Document doc = b.finish();
  // "plain " is six bytes long, so the range takes two bytes from each run and the part needs both
  // styles.
  const Document part = ReadRtf(WriteRtf(doc, {0, 4}, {0, 8}));
  ASSERT_EQ(Plain(part), "n re");
  EXPECT_EQ(test::RunWith(part, 0, "n ").colour, kDefaultColour);
  EXPECT_EQ(test::RunWith(part, 0, "re").colour, RgbOf(255, 0, 0));
  EXPECT_TRUE(test::RunWith(part, 0, "re").underline);
  EXPECT_EQ(test::RunWith(part, 0, "re").family, "Arial");
}

// Places inside a character or beyond the text move back onto the character or the document's
// end: characters of one to four bytes, escaped ones, an empty paragraph inside and one at the end.
class WriterRangeClamp : public ::testing::TestWithParam<RangeCase> {};

TEST_P(WriterRangeClamp, ClampsThePlacesToCharactersAndTheDocument) {
  DocumentBuilder b;
  b.addFont(Font{"Arial", 204});
  CharStyle bold;
  bold.bold = true;
  b.append("aЖ€", b.intern(CharStyle{}));   // bytes 0, 1-2, 3-5
  b.append("\U0001F600b", b.intern(bold));  // 6-9, 10
  b.endParagraph();
  b.endParagraph();
  b.append("x{}\\", b.intern(CharStyle{}));
  b.endParagraph();
  b.append("end", b.intern(bold));
  b.endParagraph();
  // Nothing was appended since the last call, so this adds the empty paragraph 4 that the trailing
  // cases rely on.
  b.endParagraph();
  const Document doc = b.finish();
  ASSERT_EQ(doc.paragraphCount(), 5u);
  const Document part = ReadRtf(WriteRtf(doc, GetParam().from, GetParam().to));
  EXPECT_EQ(Plain(part), GetParam().text);
}

// The two ends differ by one paragraph mark: up to {4, 0} the part holds the mark of "end" alone,
// and reading gives "nd". Past the last paragraph the mark of the empty one is included too, and
// "nd\n" comes back.
const RangeCase kClampRanges[] = {
    {"InsideTwoAndThreeByteCharacters", {0, 2}, {0, 5}, "Ж"},
    {"BothInsideOneFourByteCharacter", {0, 7}, {0, 9}, ""},
    {"FromInsideAFourByteCharacter", {0, 8}, {0, 11}, "\U0001F600b"},
    {"ParagraphEndToTheNextStart", {0, 11}, {1, 0}, ""},
    {"ThroughAnEmptyParagraph", {0, 10}, {2, 1}, "b\n\nx"},
    {"OffsetsInAnEmptyParagraph", {1, 3}, {1, 50}, ""},
    {"FromAnEmptyParagraphPastItsEnd", {1, 5}, {3, 1}, "\nx{}\\\ne"},
    {"EscapedCharacters", {2, 1}, {2, 4}, "{}\\"},
    {"OffsetsPastParagraphEnds", {0, 40}, {2, 40}, "\n\nx{}\\"},
    {"ToTheTrailingEmptyParagraph", {3, 1}, {4, 0}, "nd"},
    {"ToBeyondTheLastParagraph", {3, 1}, {9, 0}, "nd\n"},
    {"BothBeyondTheLastParagraph", {5, 3}, {9, 9}, ""},
    {"WholeDocument", {0, 0}, {5, 0}, "aЖ€\U0001F600b\n\nx{}\\\nend\n"},
};

INSTANTIATE_TEST_SUITE_P(Writer, WriterRangeClamp, ::testing::ValuesIn(kClampRanges),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- random documents ----------------------------------------------------------------------

// Characters the writer treats differently: ASCII, escapes, Cyrillic, Windows-1252 letters,
// punctuation with three-byte UTF-8, characters of no code page, beyond the BMP, controls.
const std::vector<std::string> kPieces = {
    "a",  "Z",      "0",          " ",          "  ",     "\\",     "{",     "}",     ";",
    "?",  "\t",     "\u00A0",     "\u2011",     "\u0001", "\u001F", "ж",     "Ё",     "№",
    "«",  "»",      "—",          "…",          "€",      "é",      "ß",     "ÿ",     "Ω",
    "日", "\uFFFD", "\U0001F600", "\U0010FFFF", "\u2028", "x y",    "\\par", "\\'e0", "\\u1087?",
};

Document RandomDocument(std::mt19937& random) {
  // Taking the remainder keeps the documents the same with every standard library, which the
  // standard distributions do not promise. n must not be 0. Adding or removing a draw changes all
  // the documents that follow.
  auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  DocumentBuilder b;
  const std::vector<Font> fonts = {{"Arial", 204}, {"Times New Roman", 0}, {"Symbol", 2}, {"", 1}, {"Лицо", 204}};
  const std::size_t fontCount = pick(fonts.size() + 1);
  for (std::size_t f = 0; f < fontCount; ++f) b.addFont(fonts[f]);
  std::vector<StyleId> styles;
  const std::size_t styleCount = 1 + pick(6);
  for (std::size_t s = 0; s < styleCount; ++s) {
    CharStyle style;
    style.colour =
        pick(3) == 0 ? kDefaultColour : TextColour(Colour::FromRgb(static_cast<std::uint32_t>(random())));
    style.font = static_cast<std::uint16_t>(pick(fontCount + 2));  // sometimes beyond the table
    // Half of the styles get 24, the others a size from 2 to 3276, the largest that Fixture uses
    // too.
    style.sizeHalfPoints = static_cast<std::uint16_t>(pick(2) == 0 ? 24 : 2 + pick(3275));
    style.bold = pick(2) == 0;
    style.italic = pick(3) == 0;
    style.underline = pick(4) == 0;
    styles.push_back(b.intern(style));
  }
  const std::size_t paragraphs = pick(8);
  for (std::size_t p = 0; p < paragraphs; ++p) {
    // No runs at all is a wanted case: the paragraph is then empty.
    const std::size_t runs = pick(5);
    for (std::size_t r = 0; r < runs; ++r) {
      std::string text;
      const std::size_t length = 1 + pick(12);
      // Pieces such as "\par" or "\'e0" are literal text here. If the writer did not escape the
      // backslash, they would read back as control words.
      for (std::size_t c = 0; c < length; ++c) text += kPieces[pick(kPieces.size())];
      b.append(text, styles[pick(styles.size())]);
    }
    b.endParagraph();
  }
  return b.finish();
}

// What reading shows of a document: its text without the controls that show nothing. The writer
// writes them (as \uN), and reading drops them as it drops them raw.
std::string Shown(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    if (!IsHiddenControl(static_cast<unsigned char>(c))) shown += c;
  }
  return shown;
}

Document ShownDocument(const Document& doc) {
  DocumentBuilder b;
  // The fonts go in first and in the same order, because the copied styles refer to them by index.
  for (const Font& font : doc.fonts()) b.addFont(font);
  for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
    for (const RunExtent run : doc.runExtents(p)) {
      std::string text;
      AppendParagraphUtf8(doc, p, run.begin, run.end, text);
      // A run of nothing but hidden controls becomes empty text here, while its paragraph is still
      // ended below and so still counts.
      b.append(Shown(text), b.intern(doc.style(run.style)));
    }
    b.endParagraph();
  }
  return b.finish();
}

TEST(WriterProperty, RandomDocumentsSurviveTheRoundTrip) {
  // The fixed seed repeats the same sequence on each run. The generator carries on from one
  // document to the next, so document i can be reproduced by generating those before it.
  std::mt19937 random(20240611);
  for (int i = 0; i < 2000; ++i) {
    const Document doc = RandomDocument(random);
    const std::string rtf = WriteRtf(doc).take();
    const Document back = ReadRtf(rtf);
    // The comparison is with the filtered copy, since a control such as U+0001 is written but does
    // not come back.
    const Document shown = ShownDocument(doc);
    ASSERT_TRUE(SameContent(back, shown)) << "document " << i << ":\n" << rtf << "\n---\n" << Plain(back);
  }
}

TEST(WriterProperty, RandomRangesReadBackAsTheirText) {
  std::mt19937 random(7);
  for (int i = 0; i < 500; ++i) {
    const Document doc = RandomDocument(random);
    // Places on character boundaries (clamping has its own cases), each with its offset in the
    // document's text written as every paragraph followed by '\n'.
    std::string text;
    std::vector<std::pair<TextPos, std::size_t>> places;
    for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
      const std::string t = ParagraphUtf8(doc, p);
      const bool utf8 = doc.paragraphEncoding(p) == TextEncoding::Utf8;
      // o walks the stored bytes, u the same place in the UTF-8 text.
      for (std::size_t o = 0, u = 0;;) {
        // Recorded before the check for the end, so the place after the last character is
        // included, and an empty paragraph still gives its place 0. The text does not hold this
        // paragraph yet, so its size is where the paragraph starts.
        places.emplace_back(TextPos{p, o}, text.size() + u);
        if (u >= t.size()) break;
        const std::size_t before = u;
        NextUtf8(t, u);
        // For "ж" u moves by two bytes; o moves by two in a UTF-8 paragraph, but by one where each
        // character is stored as a single byte.
        o += utf8 ? u - before : 1;
      }
      text += t;
      text += '\n';
    }
    // The end of the document, after the last '\n'. It also keeps the list from being empty when
    // there are no paragraphs, so the remainder below never divides by zero.
    places.emplace_back(TextPos{doc.paragraphCount(), 0}, text.size());
    auto a = places[random() % places.size()], b = places[random() % places.size()];
    // A reversed range writes nothing, so the places are put in order, each keeping its text
    // offset.
    if (b.first < a.first) std::swap(a, b);
    const Document part = ReadRtf(WriteRtf(doc, a.first, b.first));
    // Paragraph texts hold no '\n' of their own: the only ones are the separators.
    std::string expected;
    // With paragraphs "ab" and "c" the text is "ab\nc\n". From {0, 1} to {1, 0} the offsets are 1
    // and 3, which cuts out "b\n", and "b" is left once the last separator is dropped.
    for (const char c : text.substr(a.second, b.second - a.second)) {
      if (c == '\n' || !IsHiddenControl(static_cast<unsigned char>(c))) expected += c;
    }
    // Reading drops a last empty paragraph, as it drops the one after a document's last \par.
    if (!expected.empty() && expected.back() == '\n') expected.pop_back();
    ASSERT_EQ(Plain(part), expected) << "document " << i;
  }
}

}  // namespace
}  // namespace ravenlog::rtf
