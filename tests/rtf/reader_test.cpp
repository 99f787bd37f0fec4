/*
 * Feeds RTF source to ReadRtf and checks the paragraphs, runs, fonts and colours of the Document
 * it returns. The first tests mostly take their input from the log converter, so converter and
 * reader must agree on escapes, colour slots and code page. Plain text results are tables of name,
 * source and expected text, run by parameterised tests that compare only the joined paragraphs;
 * formatting has tests of its own, which look up a run by its text and check its style. The last
 * part feeds broken, truncated or huge input and expects the text that can still be recovered.
 */
#include "rtf/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "conversion/conversion_run.h"
#include "conversion/rtf_document.h"
#include "tests/core/test_support.h"
#include "tests/rtf/rtf_test_support.h"

namespace ravenlog::rtf {
namespace {

using namespace std::string_literals;
using ravenlog::test::Cp1251;
using test::Plain;
using test::RunWith;

// The casts let callers compute components in int, as ChannelColour does, without narrowing inside
// the braces. A value above 255 would lose its high bits silently.
constexpr Colour RgbOf(int r, int g, int b) {
  return Colour{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

// ---- documents of the conversion ------------------------------------------------------------

// Channel settings with a distinct colour per channel: row r is (20 r + 15, 200 - 10 r, 7 r).
ChannelSettings DistinctColours() {
  ChannelSettings settings;
  // The loop below overwrites only columns 1 to 3, so the defaults must be set first: the bold of
  // channels 0 and 2 that the tests expect comes from them.
  settings.setDefaults();
  for (int row = 0; row < kChannelCount; ++row) {
    // Columns 1, 2 and 3 hold red, green and blue as decimal text. Row 7 gives 155, 130 and 49, so
    // the components still fit in a byte.
    settings.at(row, 1) = std::to_string(20 * row + 15);
    settings.at(row, 2) = std::to_string(200 - 10 * row);
    settings.at(row, 3) = std::to_string(7 * row);
  }
  return settings;
}

// Must repeat the formula of DistinctColours, or each colour check fails. Row 2, for example, is
// (55, 180, 14).
Colour ChannelColour(int row) { return RgbOf(20 * row + 15, 200 - 10 * row, 7 * row); }

// Runs the conversion from log to RTF source without the reader. The log is first turned into
// Windows-1251 bytes, which is what ConvertLogBytes is given here, while the path is passed on in
// UTF-8. The line count of the result goes into the info line at the top of the document.
std::string Convert(std::string_view logUtf8, std::string_view pathUtf8, const ChannelSettings& settings) {
  NullProgress progress;
  const ConversionResult result = ConvertLogBytes(Cp1251(logUtf8), settings, progress);
  return BuildRtfDocument(pathUtf8, result.lineCount, result.body, settings);
}

// Traces one log line per code through conversion and reader. The leading brace, code and space
// disappear, while braces and backslashes inside a message must come back unchanged, which shows
// that the escapes written by the converter are undone by the reader.
TEST(ReaderConvertedDocument, ShowsEveryChannelInItsColourAndWeight) {
  const ChannelSettings settings = DistinctColours();
  // One line per channel: System, GeneralChat, Private, TradeChat, ClanChat, AllianceChat,
  // Combat (four codes) and Other.
  const std::string log =
      "{52 Система: сервер перезапустится\r\n"
      "{49 Общий: привет всем\r\n"
      "{50 Шёпот: есть минутка?\r\n"
      "{67 Продам меч {редкий} за 100\r\n"
      "{60 Клан: сбор в 20:00\r\n"
      "{68 Альянс: C:\\путь\\к\\замку\r\n"
      "{55 Удар 1\r\n"
      "{53 Удар 2\r\n"
      "{62 Удар 3\r\n"
      "{61 Удар 4\r\n"
      "{99 Прочее}\r\n";
  // The path holds backslashes and braces too, because the info line needs the same escaping as
  // the messages.
  const Document doc = ReadRtf(Convert(log, "C:\\Логи\\{клан}\\chat.log", settings));

  // The text expected from each log line, with the blank that ends it, and the settings row that
  // gives its colour. The four combat codes 55, 53, 62 and 61 share row 6.
  const std::vector<std::pair<std::string, int>> lines = {
      {"Система: сервер перезапустится ", 0},
      {"Общий: привет всем ", 1},
      {"Шёпот: есть минутка? ", 2},
      {"Продам меч {редкий} за 100 ", 3},
      {"Клан: сбор в 20:00 ", 4},
      {"Альянс: C:\\путь\\к\\замку ", 5},
      {"Удар 1 ", 6},
      {"Удар 2 ", 6},
      {"Удар 3 ", 6},
      {"Удар 4 ", 6},
      {"Прочее} ", 7},
  };
  // Two paragraphs come before the log lines: the info line and an empty one. Hence the offset of
  // 2 in the loop, and 13 paragraphs for 11 lines.
  ASSERT_EQ(doc.paragraphCount(), 2 + lines.size()) << Plain(doc);
  EXPECT_EQ(ParagraphUtf8(doc, 0), "Файл: C:\\Логи\\{клан}\\chat.log Строк: 11 ");
  EXPECT_EQ(ParagraphUtf8(doc, 1), "");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].first);
    const std::size_t p = i + 2;
    EXPECT_EQ(ParagraphUtf8(doc, p), lines[i].first);
    // With a single run, the style checked below holds for the whole line, its final blank
    // included. The assertion also guards the index 0 that follows.
    ASSERT_EQ(doc.paragraphRuns(p).size(), 1u);
    const CharStyle& style = doc.style(doc.paragraphRuns(p)[0].style);
    EXPECT_EQ(style.colour, ChannelColour(lines[i].second));
    // Only rows 0 and 2, system and private messages, are bold.
    EXPECT_EQ(style.bold, lines[i].second == 0 || lines[i].second == 2);
    EXPECT_EQ(style.sizeHalfPoints, 24);
    EXPECT_EQ(doc.fonts()[style.font].family, "MS Sans Serif");
  }
  // The info line is bold in the colour of the system channel.
  const CharStyle& info = doc.style(doc.paragraphRuns(0)[0].style);
  EXPECT_TRUE(info.bold);
  EXPECT_EQ(info.colour, ChannelColour(0));
}

// The second line does not start with a brace and a code, so the conversion reports an unknown
// format. The message takes two paragraphs right after the info line, the line read before the
// failure follows it, and the line after the failure is not shown, although the count of 3
// includes it.
TEST(ReaderConvertedDocument, ShowsTheFormatFailureMessage) {
  const Document doc = ReadRtf(Convert("{52 первая\r\nне лог\r\n{52 после\r\n", "x.log", DistinctColours()));
  EXPECT_EQ(Plain(doc),
            "Файл: x.log Строк: 3 \n"
            "СТАРЫЙ ИЛИ НЕИЗВЕСТНЫЙ ФОРМАТ ЛОГ-ФАЙЛА \n"
            "не поддерживается \n"
            "первая ");
  // Paragraphs 1 and 2 are the two halves of the message; both are bold in the colour of row 1,
  // whatever channel the log lines belong to.
  for (std::size_t p = 1; p <= 2; ++p) {
    const CharStyle& style = doc.style(doc.paragraphRuns(p)[0].style);
    EXPECT_TRUE(style.bold);
    EXPECT_EQ(style.colour, ChannelColour(1));  // colour slot 2
  }
}

TEST(ReaderConvertedDocument, ReadsAHandWrittenDocumentInTheSameFormat) {
  // Raw Windows-1251 bytes, escaped text, default (black) colours, and an empty body line.
  const std::string rtf = Cp1251(
      "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}"
      "{\\f1\\fnil\\fcharset204 MS Sans Serif;}}{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
      "\\viewkind4\\uc1\\pard\\cf1\\lang1049\\f0\\fs24\\b\\cf1 Файл: C:\\\\logs\\\\x.doc Строк: 3 \\b0\\cf0\\par"
      "\\par\\b\\cf1 Ёжик \\{в\\} тумане \\\\ \\b0\\cf0"
      "\\par\\cf2 text \\cf0"
      "\\par\\cf2  \\cf0"
      "\\par }");
  // The space after a control word is its delimiter and not text. So the line with two spaces
  // after \cf2 gives a paragraph of one blank, and the blank after the last \par gives nothing,
  // which is why no empty paragraph follows.
  const Document doc = ReadRtf(rtf);
  EXPECT_EQ(Plain(doc), "Файл: C:\\logs\\x.doc Строк: 3 \n\nЁжик {в} тумане \\ \ntext \n ");
  EXPECT_TRUE(RunWith(doc, 2, "Ёжик").bold);
  EXPECT_EQ(RunWith(doc, 2, "Ёжик").colour, RgbOf(0, 0, 0));
  EXPECT_FALSE(RunWith(doc, 3, "text").bold);
  EXPECT_EQ(RunWith(doc, 3, "text").colour, RgbOf(255, 0, 0));
}

// The document shown before anything is loaded must give one real blank, so that there is a run to
// carry the font and size. The size of 17 half-points is 8.5 pt.
TEST(ReaderConvertedDocument, InitialViewDocumentIsOneBlankInCalibri) {
  const Document doc = ReadRtf(kInitialViewDocument);
  ASSERT_EQ(doc.paragraphCount(), 1u);
  EXPECT_EQ(ParagraphUtf8(doc, 0), " ");
  const auto run = RunWith(doc, 0, " ");
  EXPECT_EQ(run.family, "Calibri");
  EXPECT_EQ(run.size, 17);
  EXPECT_EQ(run.colour, kDefaultColour);
  EXPECT_FALSE(run.bold);
}

// ---- text of control words, symbols and destinations ----------------------------------------

struct TextCase {
  // Becomes the last part of the test's name, so it must be unique within its table and consist of
  // ASCII letters, digits and underscores, as GoogleTest demands.
  const char* name;
  // A std::string and not a C string, because some cases hold NUL bytes; those literals need the s
  // suffix, or the source would end at the first NUL.
  std::string rtf;
  std::string text;  // paragraphs joined by '\n'
};

// GoogleTest finds this overload through the namespace of TextCase when it describes a parameter.
// Without it the object would be printed as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Has no state of its own; it exists to be instantiated twice, with the general cases and with the
// code page cases.
class ReaderText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReaderText, GivesTheText) { EXPECT_EQ(Plain(ReadRtf(GetParam().rtf)), GetParam().text); }

const TextCase kTextCases[] = {
    {"ControlSymbols", R"({\rtf1 a\\b\{c\}d\~e\-f\_g})", "a\\b{c}d\u00A0e\u00ADf\u2011g"},
    {"DelimitingSpaceIsEaten", R"({\rtf1\b  x\b0 y\b0z})", " xyz"},
    {"ParameterEndsAtNonDigit", R"({\rtf1\fs20-5 x})", "-5 x"},
    {"UnknownWordsIgnored", R"({\rtf1\foobar12 x\zzz-3 y})", "xy"},
    {"ParLineCellTab", R"({\rtf1 a\par b\line c\tab d\cell e})", "a\nb\nc\td\ne"},
    {"BackslashNewlineIsPar", "{\\rtf1 a\\\r\nb\\\nc}", "a\nb\nc"},
    {"RawLineBreaksIgnored", "{\\rtf1 a\r\nb\rc\nd}", "abcd"},
    {"RawTabAndNulBytes", "{\\rtf1 a\tb\0c}"s, "a\tbc"},
    {"DelShowsNothingHoweverWritten", "{\\rtf1 a\177b\\'7fc\\u127?d}", "abcd"},  // \177: DEL
    {"RawDelInEveryCodePage",
     "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset0 B;}{\\f2\\fcharset2 S;}}"
     "\\f0\xcf\x7f\xf0\\f1\xe9\x7f\\f2\xb7\x7f}",
     "Прé•"},
    {"TrailingEmptyParagraphDropped", R"({\rtf1 a\par\par }x)", "a\n\nx"},
    {"TypographicWords", R"({\rtf1\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})", "—–•‘’“”"},
    {"HexInCp1251", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})", "Привет"},
    {"HexInCp1252ByDefault", R"({\rtf1\ansi \'e9\'80})", "é€"},
    {"UnknownCodePageIsCp1252", R"({\rtf1\ansi\ansicpg1361 \'e9})", "é"},
    {"HexTruncatedOrInvalid", R"({\rtf1 a\'4 b\'zz\'4a\u345\'3?x\'4\}y})", "abJřx}y"},
    {"RawCp1251Bytes", Cp1251("{\\rtf1\\ansi\\ansicpg1251 Щука №5 «ёж»}"), "Щука №5 «ёж»"},
    {"FontCharsetChoosesCodePage",
     R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset204 Arial;}{\f2\fcharset238 X;}})"
     R"(\f1\'cf\f0\'e9\f2\'e9})",
     "Пéé"},
    {"OtherCharsetUsesDocumentCodePage",
     R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset255 X;}{\f1 Y;}}\f0\'e9\f1\'e9})", "йй"},
    {"RawBytesFollowTheFont", "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 A;}}\\f0 \xcf}", "П"},
    {"Unicode", R"({\rtf1\uc1\u1055?\u1088?\u-3913?})", "Пр\uF0B7"},
    {"UnicodeSkipsUcCharacters", R"({\rtf1\uc2\u1087\'f0\'e8X\uc1\u1088 ?Y})", "пXрY"},
    {"UnicodeSkipCountsAControlWordAsOne", R"({\rtf1\uc1\u1087\b X})", "пX"},
    {"UnicodeSkipStopsAtGroupEnd", R"({\rtf1{\uc3\u1087}X})", "пX"},
    {"UcIsScopedToItsGroup", R"({\rtf1{\uc0}\u1087?})", "п"},
    {"UcZeroSkipsNothing", R"({\rtf1\uc0\u1087 X})", "пX"},
    {"SurrogatePairJoined", R"({\rtf1\u-10179?\u-8704?})", "\U0001F600"},
    {"LoneSurrogatesReplaced", R"({\rtf1\u-10179?X\u-8704?Y\u-10179?\u-10179?\u-8704?})",
     "\uFFFDX\uFFFDY\uFFFD\U0001F600"},
    {"HighSurrogateBeforeParagraphEnd", R"({\rtf1\u-10179?\par x})", "\uFFFD\nx"},
    {"UnicodeOutOfRange", R"({\rtf1\u99999?\u-99999?x})", "\uFFFD\uFFFDx"},
    {"UnicodeControlsShowNothing", R"({\rtf1 a\u10?b\u13?c\u7?d\u127?e\u0?f\u31?g\u1?h})", "abcdefgh"},
    {"UnicodeTabStaysATab", R"({\rtf1 a\u9?b})", "a\tb"},
    {"UnicodeNegativeValuesWrap", R"({\rtf1\u-3?\u-65527?\u-65526?\u-65409?x})", "\uFFFD\tx"},
    {"HiddenUnicodeStillSkipsItsFallback", R"({\rtf1\uc2\u10 XYz\uc1\u127\'41b})", "zb"},
    {"RawDelIsNoFallbackCharacter", "{\\rtf1\\uc1\\u1087\x7f?x}", "пx"},
    {"HiddenUnicodeEndsAHighSurrogate", R"({\rtf1\u-10179?\u10?\u-8704?x\u-10179?\'0a\u-8704?})",
     "\uFFFD\uFFFDx\uFFFD\uFFFD"},
    {"StarredDestinationsSkipped", R"({\rtf1{\*\foo hidden {nested}}shown{\*\generator Word;}})", "shown"},
    {"InfoStylesheetAndTablesSkipped",
     R"({\rtf1{\info{\title T}{\author A}}{\stylesheet{\s0 Normal;}}{\listtable{\list x}})"
     R"({\listoverridetable{\x y}}{\rsidtbl \rsid1}{\themedata 0102}{\colorschememapping 3c3f}{\datastore 01}{\xmlnstbl x}text})",
     "text"},
    {"FieldShowsItsResult",
     R"({\rtf1 see {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt {\ul link}}} {\field{\fldinst PAGE}{\fldrslt 3}}})",
     "see link 3"},
    {"HeadersFootersFootnotesSkipped",
     R"({\rtf1{\header head}{\footerl foot}body{\footnote note}{\*\annotation a} end})", "body end"},
    {"PictureAndObjectDataSkipped",
     R"({\rtf1 a{\pict\pngblip 89504e47}b{\object\objemb{\*\objclass Paint}{\objdata 0102}{\result c}}})", "abc"},
    {"BinSkipsRawBytes", "{\\rtf1 a{\\pict\\bin3 }{\\}b\\bin2 xyc}", "abc"},
    {"BinPastTheEnd", "{\\rtf1 a\\bin999999999999 xyz", "a"},
    {"StarAfterALineBreak", "{\\rtf1{\r\n\\*\\foo hidden}shown}", "shown"},
    {"StrayStarIsIgnored", R"({\rtf1{\b\i0\*\cs7\f2 shown}})", "shown"},
    {"StarredKnownWordIsNotSkipped", R"({\rtf1 a{\*\nesttableprops\trowd b\nestcell\nestrow}c})", "ab\nc"},
    {"BodyInsideAnOpenFontTable", R"({\rtf1{\fonttbl{\f0 Verdana;} \pard\f0 body \par }{\f1 x;}})", "body \nx;"},
    {"SymbolFontBullet", R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}}{\f1\'b7\tab}\f0\'b7})",
     "•\t·"},
    {"FootnoteMarkNumbersTheNotes",
     R"({\rtf1 a{\super\chftn}{\footnote{\super\chftn} note} b{\chftn}{\footnote x}})", "a1 b2"},
    {"FontTableNamesDoNotShow", R"({\rtf1{\fonttbl{\f0\fnil Times;}{\f1{\*\panose 00}Arial{\*\falt Helv};}}x})",
     "x"},
    {"ColourTableDoesNotShow", R"({\rtf1{\colortbl;\red1\green2\blue3;}x})", "x"},
    {"NestedTableFallbackSkipped",
     R"({\rtf1 a\itap2 b\nestcell{\*\nesttableprops\nestrow}{\nonesttables\par b\par}c})", "ab\nc"},
    {"SymbolFieldWithoutResult",
     R"({\rtf1 a{\field{\*\fldinst SYMBOL 97 \\f "Symbol" \\s 12}{\fldrslt }}b{\field{\*\fldinst  SYMBOL 61472 \\f )"
     R"("Wingdings"}{\fldrslt\f3}}c{\field{\*\fldinst SYMBOL 98}{\fldrslt x}}{\field{\*\fldinst PAGE}{\fldrslt }}d})",
     "aab cxd"},
    {"UprShowsItsUnicodeHalf", R"({\rtf1 a{\upr{\fs20 ansi}{\*\ud{\fs20 \u1103?}}}b})", "aяb"},
};

// The lambda names each test after its case instead of its index, so a failure can be found in the
// table and adding a case does not rename the others.
INSTANTIATE_TEST_SUITE_P(Reader, ReaderText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One sample per code page, chosen by \ansicpg, \mac, \pc, \pca or the \fcharset of the font.
const TextCase kCodePageCases[] = {
    {"Cp1250", R"({\rtf1\ansi\ansicpg1250 \'8a\'e8})", "Šč"},
    {"Cp866", R"({\rtf1\ansi\ansicpg866 \'8f})", "П"},
    {"Cp874ByCharset", R"({\rtf1\ansi{\fonttbl{\f0\fcharset222 Thai;}}\f0\'a1})", "ก"},
    {"Cp1253ByCharset", R"({\rtf1\ansi{\fonttbl{\f0\fcharset161 G;}}\f0\'e1})", "α"},
    {"Cp1254ByCharset", R"({\rtf1\ansi{\fonttbl{\f0\fcharset162 T;}}\f0\'fd})", "ı"},
    {"Cp1255ByCharset", R"({\rtf1\ansi{\fonttbl{\f0\fcharset177 H;}}\f0\'e0})", "א"},
    {"Cp1256ByCharset", R"({\rtf1\ansi{\fonttbl{\f0\fcharset178 A;}}\f0\'c7})", "ا"},
    {"Cp1257ByCharset", R"({\rtf1\ansi{\fonttbl{\f0\fcharset186 B;}}\f0\'e0})", "ą"},
    {"Cp1258ByCharset", R"({\rtf1\ansi{\fonttbl{\f0\fcharset163 V;}}\f0\'d5})", "Ơ"},
    {"Cp1250ByCharsetInACyrillicDocument",
     R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 A;}{\f1\fcharset238 E;}}\f0\'e8\f1\'e8})", "иč"},
    {"MacRoman", R"({\rtf1\mac \'8e})", "é"},
    {"MacRomanByNumber", R"({\rtf1\ansi\ansicpg10000 \'8e})", "é"},
    {"MacRomanByCharset", R"({\rtf1\ansi{\fonttbl{\f0\fcharset77 M;}}\f0\'8e})", "é"},
    {"Pc", R"({\rtf1\pc \'82})", "é"},
    {"Pca", R"({\rtf1\pca \'d0})", "ð"},
    {"ShiftJis", R"({\rtf1\ansi\ansicpg932 \'82\'a0})", "あ"},
    {"ShiftJisRawBytes", "{\\rtf1\\ansi\\ansicpg932 \x82\xa0\x82\xa2}", "あい"},
    {"ShiftJisHalfWidthKatakana", R"({\rtf1\ansi\ansicpg932 \'b1x})", "ｱx"},
    {"ShiftJisTrailAsEscapes", R"({\rtf1\ansi\ansicpg932 \'95\\\'83\{\'83\}})", "表ボマ"},
    {"ShiftJisLeadRawTrailAsHex", "{\\rtf1\\ansi\\ansicpg932 \x82\\'a0}", "あ"},
    {"MacJapaneseIsShiftJis", R"({\rtf1\ansi\ansicpg10001 \'82\'a0})", "あ"},
    {"ShiftJisByCharset", R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0\'82\'a0})", "あ"},
    {"Gbk", R"({\rtf1\ansi{\fonttbl{\f0\fcharset134 SimSun;}}\f0\'c4\'e3})", "你"},
    {"Korean", R"({\rtf1\ansi{\fonttbl{\f0\fcharset129 Batang;}}\f0\'c7\'d1})", "한"},
    {"Big5", R"({\rtf1\ansi{\fonttbl{\f0\fcharset136 MingLiU;}}\f0\'a4\'a4\'a4\\\'a4\{})", "中么廾"},
    {"Big5ByNumber", R"({\rtf1\ansi\ansicpg950 \'a4\'a4})", "中"},
    {"LoneLeadBytes", R"({\rtf1\ansi\ansicpg932 \'82 a{\'82}b\'82\par c\'82)", "\uFFFD a\uFFFDb\uFFFD\nc\uFFFD"},
};

INSTANTIATE_TEST_SUITE_P(CodePage, ReaderText, ::testing::ValuesIn(kCodePageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- character formatting -------------------------------------------------------------------

// Plain text is copied many bytes at a time up to the next byte that is not plain text: such a
// byte must end the stretch wherever it falls in it, in a font of the document's code page and in
// one of another page.
TEST(ReaderText, EveryBreakInAStretchIsSeenWhereverItFalls) {
  // One piece of source that interrupts plain text, with what it must give under either font. The
  // expected storage depends on the document's page, 1251, and not on the font: a paragraph turns
  // to UTF-8 only for a character that page lacks.
  struct Break {
    const char* name;
    std::string raw;
    std::string cyrillicFont, latinFont;  // the UTF-8 text it gives in each
    bool utf8InCyrillic, utf8InLatin;     // whether that is a character Windows-1251 lacks
  };
  // Byte 98 shows the difference between the fonts: undefined in 1251 it reads as U+FFFD, in 1252
  // it is U+02DC, and 1251 can store neither. Byte E0 is a letter of 1251 in the first font but
  // "à" in the second, so only the second needs UTF-8.
  const Break breaks[] = {
      {"TAB", "\t", "\t", "\t", false, false},
      {"CR", "\r", "", "", false, false},
      {"NUL", "\0"s, "", "", false, false},
      {"DEL", "\x7f", "", "", false, false},
      {"byte 1251 leaves undefined", "\x98", "\uFFFD", "\u02DC", true, true},
      {"letter", "\xe0", "а", "à", false, true},
      {"escaped brace", "\\{", "{", "{", false, false},
      {"control symbol", "\\~", "\u00A0", "\u00A0", false, false},
  };
  for (const Break& b : breaks) {
    // Seventy successive lengths put the break at every position of a block of up to 64 bytes, the
    // first and last included, and also just past it.
    for (std::size_t at = 0; at < 70; ++at) {
      for (const bool latin : {false, true}) {
        // The 40 letters after the break show that copying resumes at the right byte: one dropped
        // or doubled would change the text.
        const std::string before(at, 'a'), after(40, 'z');
        std::string rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 C;}{\\f1\\fcharset0 L;}}";
        rtf.append(latin ? "\\f1 " : "\\f0 ").append(before).append(b.raw).append(after);
        // A second paragraph of plain text checks that nothing of the break, such as the switch to
        // UTF-8, upsets what comes after it.
        rtf.append("\\par x").append(before).append("}");
        const Document doc = ReadRtf(rtf);
        EXPECT_EQ(doc.paragraphEncoding(0) == TextEncoding::Utf8, latin ? b.utf8InLatin : b.utf8InCyrillic)
            << b.name << " at " << at << (latin ? " in the Latin font" : "");
        std::string expected = before;
        expected.append(latin ? b.latinFont : b.cyrillicFont).append(after).append("\nx").append(before);
        EXPECT_EQ(Plain(doc), expected) << b.name << " at " << at << (latin ? " in the Latin font" : "");
      }
    }
  }
}

TEST(ReaderStyle, ColoursComeFromTheColourTable) {
  // A semicolon ends an entry, so the table holds entry 0 with (9, 9, 9), entry 1 red, entry 2
  // empty and entry 3 with (0, 128, 255). The colour given for entry 0 must not show through \cf0.
  const Document doc =
      ReadRtf(R"({\rtf1{\colortbl\red9\green9\blue9;\red255\green0\blue0;;\red0\green128\blue255;})"
              R"(\cf1 a\cf2 b\cf3 c\cf0 d\cf4 e\cf99999999999 f\cf-1 g})");
  EXPECT_EQ(RunWith(doc, 0, "a").colour, RgbOf(255, 0, 0));
  EXPECT_EQ(RunWith(doc, 0, "b").colour, kDefaultColour);  // an empty entry
  EXPECT_EQ(RunWith(doc, 0, "c").colour, RgbOf(0, 128, 255));
  EXPECT_EQ(RunWith(doc, 0, "d").colour, kDefaultColour);  // entry 0 is always the default
  EXPECT_EQ(RunWith(doc, 0, "e").colour, kDefaultColour);  // beyond the table
  // An index too large for an integer and a negative one are both outside the table; neither may
  // wrap round to a real entry.
  EXPECT_EQ(RunWith(doc, 0, "f").colour, kDefaultColour);
  EXPECT_EQ(RunWith(doc, 0, "g").colour, kDefaultColour);
}

TEST(ReaderStyle, BoldItalicUnderlineSwitchOnAndOff) {
  const Document doc = ReadRtf(R"({\rtf1\b a\b0 b\i c\i0\ul d\ulnone e\ul f\ul0 g\uldb h\b1\i1 i})");
  // Looks the run up by its letter, so each letter may occur only once in the source; it also
  // labels a failure.
  auto is = [&](std::string_view t, bool b, bool i, bool u) {
    const auto run = RunWith(doc, 0, t);
    EXPECT_EQ(run.bold, b) << t;
    EXPECT_EQ(run.italic, i) << t;
    EXPECT_EQ(run.underline, u) << t;
  };
  is("a", true, false, false);
  is("b", false, false, false);
  is("c", false, true, false);
  is("d", false, false, true);
  is("e", false, false, false);
  is("f", false, false, true);
  is("g", false, false, false);
  is("h", false, false, true);
  is("i", true, true, true);
}

TEST(ReaderStyle, GroupsRestoreAndPlainResets) {
  // The inner group changes the font, the size and bold but inherits the red of its parent; its
  // closing brace brings back all three for "c". \plain then leaves the group's settings for the
  // defaults: font 0, as no \deff is given, 24 half-points and the default colour.
  const Document doc = ReadRtf(R"({\rtf1{\fonttbl{\f0 Arial;}{\f1 Courier New;}}{\colortbl;\red255\green0\blue0;})"
                               R"(\f1\fs30\cf1 a{\b\f0\fs10 b}c\plain d})");
  const auto a = RunWith(doc, 0, "a"), b = RunWith(doc, 0, "b"), c = RunWith(doc, 0, "c"),
             d = RunWith(doc, 0, "d");
  EXPECT_EQ(a.family, "Courier New");
  EXPECT_EQ(a.size, 30);
  EXPECT_EQ(b.family, "Arial");
  EXPECT_TRUE(b.bold);
  EXPECT_EQ(b.size, 10);
  EXPECT_EQ(b.colour, RgbOf(255, 0, 0));
  EXPECT_EQ(c.family, "Courier New");
  EXPECT_FALSE(c.bold);
  EXPECT_EQ(c.size, 30);
  EXPECT_EQ(d.family, "Arial");  // \plain: the default font
  EXPECT_EQ(d.size, 24);
  EXPECT_EQ(d.colour, kDefaultColour);
  EXPECT_EQ(Plain(doc), "abcd");
}

TEST(ReaderStyle, FontsTheirNamesAndTheDefaultFont) {
  const Document doc =
      ReadRtf(Cp1251("{\\rtf1\\ansi\\ansicpg1251\\deff1{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                     "{\\f1\\fswiss\\fcharset204{\\*\\panose 020b0604020202020204}\\'c0\\'f0\\'e8\\'e0\\'eb;}"
                     "\\f2\\fnil Tahoma;\\f3 Юникод\\u1071?;}"
                     "a\\f0 b\\f2 c\\f3 d\\f9 e}"));
  // Four entries, in the order of the table: the unknown \f9 in the body adds none.
  ASSERT_EQ(doc.fonts().size(), 4u);
  EXPECT_EQ(doc.fonts()[1].family, "Ариал");
  EXPECT_EQ(doc.fonts()[1].charset, 204);
  EXPECT_EQ(RunWith(doc, 0, "a").family, "Ариал");  // \deff1
  EXPECT_EQ(RunWith(doc, 0, "b").family, "Times New Roman");
  EXPECT_EQ(RunWith(doc, 0, "c").family, "Tahoma");
  EXPECT_EQ(RunWith(doc, 0, "d").family, "ЮникодЯ");
  EXPECT_EQ(RunWith(doc, 0, "e").family, "Ариал");  // an unknown font reads as the default
}

// The limits are 2 and 3276 half-points, 1 pt and 1638 pt. Values outside go to the nearer limit,
// even one with too many digits for an integer, while \fs without a number means the default of 24
// and not 0.
TEST(ReaderStyle, FontSizesAreClamped) {
  const Document doc = ReadRtf(R"({\rtf1\fs1 a\fs0 b\fs99999999999999999999 c\fs-40 d\fs e\fs3276 f})");
  EXPECT_EQ(RunWith(doc, 0, "a").size, 2);
  EXPECT_EQ(RunWith(doc, 0, "b").size, 2);
  EXPECT_EQ(RunWith(doc, 0, "c").size, 3276);
  EXPECT_EQ(RunWith(doc, 0, "d").size, 2);
  EXPECT_EQ(RunWith(doc, 0, "e").size, 24);
  EXPECT_EQ(RunWith(doc, 0, "f").size, 3276);
}

TEST(ReaderStyle, AdjacentTextOfOneStyleSharesARun) {
  // Neither a repeated \b, nor a group that changes nothing, nor an underline switched on and off
  // again before any text may start a new run. Only the change from bold to plain does, which
  // leaves "abc" and "def".
  const Document doc = ReadRtf(R"({\rtf1\b a\b b{c}\b0 d{\b0 e}\ul\ulnone f})");
  ASSERT_EQ(doc.paragraphCount(), 1u);
  ASSERT_EQ(doc.paragraphRuns(0).size(), 2u);
  EXPECT_EQ(test::Runs(doc, 0)[0].text, "abc");
  EXPECT_EQ(test::Runs(doc, 0)[1].text, "def");
}

// ---- malformed input -----------------------------------------------------------------------

std::string Repeat(std::string_view s, std::size_t n) {
  // The full size is reserved at once, since some cases repeat a piece 200000 times.
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A fixture apart from ReaderText, so that failures on broken input are listed on their own and
// the prefix Reader can be used again.
class ReaderMalformed : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReaderMalformed, RecoversTheText) { EXPECT_EQ(Plain(ReadRtf(GetParam().rtf)), GetParam().text); }

const TextCase kMalformedCases[] = {
    {"Empty", "", ""},
    {"NotRtfAtAll", "just text", "just text"},
    {"ExtraClosingBraces", "{\\rtf1 a}}}b}", "ab"},
    {"ClosingBeforeOpening", "}}{\\rtf1 a}", "a"},
    {"MissingClosingBraces", "{\\rtf1 {\\b a{\\i b", "ab"},
    {"TruncatedAfterBackslash", "{\\rtf1 a\\", "a"},
    {"TruncatedInHex", "{\\rtf1 a\\'", "a"},
    {"TruncatedInWord", "{\\rtf1 a\\pa", "a"},
    {"TruncatedInParameter", "{\\rtf1 a\\u-", "a-"},
    {"TruncatedFontTable", "{\\rtf1{\\fonttbl{\\f0 Ari", ""},
    {"TruncatedColourTable", "{\\rtf1{\\colortbl;\\red255", ""},
    {"HugeParameters", "{\\rtf1\\uc99999999999999999999 \\u1087 abc}d\\fs-99999999999999999999 e", "пde"},
    {"HugeWord", "{\\rtf1 a\\" + std::string(100000, 'x') + "123 b}", "ab"},
    {"HugeDigitRun", "{\\rtf1 a\\b" + std::string(100000, '9') + " b}", "ab"},
    {"DeepNesting", Repeat("{", 200000) + "x" + Repeat("}", 200000) + "y", "xy"},
    {"DeepNestingNeverClosed", "{\\rtf1 a" + Repeat("{\\b ", 200000) + "x", "ax"},
    {"SkipInsideTheOverflowEndsWithItsGroup",
     "{\\rtf1 " + Repeat("{", 2000) + "{\\*\\x hidden}after" + Repeat("}", 1500) + "mid" + Repeat("}", 500) +
         "end}",
     "aftermidend"},
    {"SkipDeepInsideNesting", Repeat("{", 3000) + "{\\*\\x hidden}" + Repeat("}", 3000) + "shown", "shown"},
    {"ManyFontChangesDeepInside", Repeat("{", 3000) + Repeat("\\deff0\\ansicpg1251 ", 200000) + "x", "x"},
    {"StarAtTheVeryEnd", "{\\rtf1 a{\\*", "a"},
    {"NulBytes", "{\\rtf1 a\0\\\0b\0}\0"s, "ab"},
};

// The tables are built before main runs, so the long strings exist even when a filter leaves these
// tests out.
INSTANTIATE_TEST_SUITE_P(Reader, ReaderMalformed, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReaderMalformedInput, ManyDistinctStylesStayLinear) {
  // 70000 distinct colours, each used once: interning must not turn quadratic.
  std::string rtf = "{\\rtf1{\\colortbl;";
  for (int i = 0; i < 70000; ++i) {
    // Red is the low byte of i and green the next one, so i = 300 gives red 44 and green 1.
    rtf += "\\red" + std::to_string(i & 255) + "\\green" + std::to_string((i >> 8) & 255) + "\\blue1;";
  }
  rtf += "}";
  // Starts at 1 because the lone semicolon at the head of the table closes entry 0, so \cf1 is the
  // first colour written by the loop. Each colour is used plain for "x" and bold for "y", two
  // styles apiece.
  for (int i = 1; i <= 70000; ++i) rtf += "\\cf" + std::to_string(i) + " x\\b y\\b0 ";
  rtf += "}";
  const Document doc = ReadRtf(rtf);
  // Two letters for each of the 70000 steps, one byte each; the blanks in the source are
  // delimiters. No text may be lost when the styles run out.
  EXPECT_EQ(doc.textBytes(), 140000u);
  // The source asks for more styles than this, so the table has to stop growing at the limit while
  // text is still being added.
  EXPECT_LE(doc.styles().size(), 65536u);
}

}  // namespace
}  // namespace ravenlog::rtf
