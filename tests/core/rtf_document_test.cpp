/*
 * Pins the RTF document byte by byte: header with its colour table, info line with path and line
 * count, body, trailer. One test converts a small log and passes the resulting body and line count
 * to BuildRtfDocument, while the others check single builders with hand-written input. Channel
 * settings reach the header as text, so the tests also fix how odd texts become colour numbers.
 * The expected header is put together from two shared constants around the colour entries, so a
 * change to its fixed parts shows in several tests at once.
 */
#include "conversion/rtf_document.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/conversion_run.h"
#include "test_support.h"

namespace ravenlog {
namespace {

using test::Cp1251;

using test::Defaults;

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Row 0 gets red 255 and row 2 blue 128, so they show as the first and third colour entries. The
// lines with codes 52 and 50 then use them as \cf1 and \cf3. A body line starts with its own \par,
// which is why two meet after the info line.
TEST(BuildRtfDocument, ExactDocumentOfASmallLog) {
  ChannelSettings settings = Defaults();
  settings.at(0, 1) = "255";
  settings.at(2, 3) = "128";
  NullProgress progress;
  const ConversionResult result = ConvertLogBytes("{52}hi\r\n{50}" + Cp1251("тсс") + "\r\n", settings, progress);
  const std::string document = BuildRtfDocument("C:\\Logs\\chat.doc", result.lineCount, result.body, settings);
  EXPECT_EQ(document,
            "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}"
            "{\\f1\\fnil\\fcharset204 MS Sans Serif;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue0;"
            "\\red0\\green0\\blue128;" +
                Repeat("\\red0\\green0\\blue0;", 5) +
                "}\\viewkind4\\uc1\\pard\\cf1\\lang1049\\f0\\fs24"
                "\\b\\cf1 " +
                Cp1251("Файл: ") + "C:\\\\Logs\\\\chat.doc" + Cp1251(" Строк: ") +
                "2 \\b0\\cf0\\par"
                "\\par\\b\\cf1 hi \\b0\\cf0\\par\\b\\cf3 " +
                Cp1251("тсс") + " \\b0\\cf0\\par }");
}

// Ends with the lone semicolon that is colour 0, the reader's default; settings row r is therefore
// \cf(r + 1).
constexpr std::string_view kOpening =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}"
    "{\\f1\\fnil\\fcharset204 MS Sans Serif;}}{\\colortbl ;";
constexpr std::string_view kClosing = "}\\viewkind4\\uc1\\pard\\cf1\\lang1049\\f0\\fs24";

TEST(BuildRtfHeader, FixedPartsAndTheColourTable) {
  EXPECT_EQ(BuildRtfHeader(Defaults()),
            std::string(kOpening) + Repeat("\\red0\\green0\\blue0;", 8) + std::string(kClosing));

  ChannelSettings odd = Defaults();
  odd.at(7, 1) = "";  // an empty text is the 0 the options window shows
  // Row 7 is the last entry, so the closing brace in the searched text ties the match to it.
  EXPECT_NE(BuildRtfHeader(odd).find("\\red0\\green0\\blue0;}"), std::string::npos);
}

TEST(BuildRtfHeader, EachComponentIsTheNumberTheOptionsWindowShows) {
  struct Case {
    std::string text;
    std::string written;
  };
  // Spaces around a number and a plus sign are accepted, values are clamped to 0..255, and a text
  // that is not wholly a number gives 0. The byte-order mark is a literal of its own because \xBF
  // would otherwise take the digits of "10" into its escape.
  const Case cases[] = {
      {"0", "0"},
      {"7", "7"},
      {"128", "128"},
      {"255", "255"},  // the texts the program writes stay as they are
      {" 7", "7"},
      {"\t7 ", "7"},
      {"+5", "5"},
      {"01", "1"},
      {"-3", "0"},
      {"-0", "0"},
      {"999", "255"},
      {"16777216", "255"},
      {"99999999999999999999999", "255"},
      {"", "0"},
      {"x", "0"},
      {"1 2", "0"},
      {"0}", "0"},  // would close the colour table early
      {"\\par evil", "0"},
      {"\xEF\xBB\xBF"
       "10",
       "0"},  // a byte-order mark
  };
  for (const Case& c : cases) {
    ChannelSettings settings = Defaults();
    for (int row = 0; row < kChannelCount; ++row) {
      for (int column = 1; column <= 3; ++column) settings.at(row, column) = c.text;
    }
    EXPECT_EQ(BuildRtfHeader(settings),
              std::string(kOpening) +
                  Repeat("\\red" + c.written + "\\green" + c.written + "\\blue" + c.written + ";", 8) +
                  std::string(kClosing))
        << c.text;
  }
}

TEST(BuildRtfHeader, RowsGoInOrderRedGreenBlue) {
  // Row r is (r + 10, r + 20, r + 30): any swapped row or component shows.
  ChannelSettings settings = Defaults();
  for (int row = 0; row < kChannelCount; ++row) {
    // Row 2, column 3 gives 2 + 30 = 32. With eight rows the three columns never share a value.
    for (int column = 1; column <= 3; ++column) settings.at(row, column) = std::to_string(row + 10 * column);
  }
  settings.at(8, 1) = "99";  // rows past the channels are not in the table
  const std::string header = BuildRtfHeader(settings);
  EXPECT_EQ(header, std::string(kOpening) +
                        "\\red10\\green20\\blue30;\\red11\\green21\\blue31;\\red12\\green22\\blue32;"
                        "\\red13\\green23\\blue33;\\red14\\green24\\blue34;\\red15\\green25\\blue35;"
                        "\\red16\\green26\\blue36;\\red17\\green27\\blue37;" +
                        std::string(kClosing));
}

TEST(BuildInfoLine, EscapesAndEncodesThePath) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"/home/u/chat.doc", "/home/u/chat.doc"},
      {"C:\\Игры\\{RM}\\log.doc", "C:\\\\" + Cp1251("Игры") + "\\\\\\{RM\\}\\\\log.doc"},
      {"D:\\日志.doc", "D:\\\\\\u26085?\\u24535?.doc"},     // no Windows-1251 form
      {"\xF0\x9F\x90\xBA.doc", "\\u-10179?\\u-9158?.doc"},  // U+1F43A as a surrogate pair
      {"a b", "a b"},
  };
  for (const auto& [path, shown] : cases) {
    EXPECT_EQ(BuildInfoLine(path, 305),
              "\\b\\cf1 " + Cp1251("Файл: ") + shown + Cp1251(" Строк: ") + "305 \\b0\\cf0\\par")
        << path;
  }
}

// The two \par in a row are the end of the info line and the start of the trailer.
TEST(BuildRtfDocument, EmptyBodyIsHeaderInfoLineAndTrailer) {
  EXPECT_EQ(BuildRtfDocument("x", 0, "", Defaults()), std::string(kOpening) + Repeat("\\red0\\green0\\blue0;", 8) +
                                                          std::string(kClosing) + "\\b\\cf1 " + Cp1251("Файл: ") +
                                                          "x" + Cp1251(" Строк: ") + "0 \\b0\\cf0\\par\\par }");
}

TEST(AppendEscapedRtf, EscapesOnlyBackslashAndBraces) {
  // The leading ">" shows that the text is appended, not written over. In the input the first
  // brace is at offset 41, after two whole blocks, and the last at offset 67, in the four bytes
  // left after the fourth block.
  std::string out = ">";
  // Long enough to cross the 16-byte blocks of the fast scan.
  AppendEscapedRtf(out, "plain text with no specials at all, then {one} and \\two\\ at the end}");
  EXPECT_EQ(out, ">plain text with no specials at all, then \\{one\\} and \\\\two\\\\ at the end\\}");
  EXPECT_EQ(EscapedRtfSize("{\\}"), 6u);
}

}  // namespace
}  // namespace ravenlog
