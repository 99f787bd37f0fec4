#include "conversion/rtf_document.h"

#include <gtest/gtest.h>

#include "conversion/conversion_run.h"
#include "test_support.h"

namespace ravenlog {
namespace {

using test::Cp1251;

ChannelSettings Defaults() {
  ChannelSettings settings;
  settings.setDefaults();
  return settings;
}

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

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
                "\\b\\cf1 " + Cp1251("Файл: ") + "C:\\\\Logs\\\\chat.doc" + Cp1251(" Строк: ") + "2 \\b0\\cf0\\par"
                "\\par\\b\\cf1 hi \\b0\\cf0\\par\\b\\cf3 " + Cp1251("тсс") + " \\b0\\cf0\\par }");
}

TEST(BuildRtfHeader, FixedPartsAndTheColourTable) {
  const std::string header = BuildRtfHeader(Defaults());
  const std::string_view opening =
      "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}"
      "{\\f1\\fnil\\fcharset204 MS Sans Serif;}}{\\colortbl ;";
  const std::string_view closing = "}\\viewkind4\\uc1\\pard\\cf1\\lang1049\\f0\\fs24";
  EXPECT_EQ(opening.size(), 127u);
  EXPECT_EQ(closing.size(), 41u);
  EXPECT_EQ(header, std::string(opening) + Repeat("\\red0\\green0\\blue0;", 8) + std::string(closing));

  ChannelSettings odd = Defaults();
  odd.at(7, 1) = "";  // texts go in unchanged, even empty ones
  EXPECT_NE(BuildRtfHeader(odd).find("\\red\\green0\\blue0;}"), std::string::npos);
}

TEST(BuildInfoLine, EscapesAndEncodesThePath) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"/home/u/chat.doc", "/home/u/chat.doc"},
      {"C:\\Игры\\{RM}\\log.doc", "C:\\\\" + Cp1251("Игры") + "\\\\\\{RM\\}\\\\log.doc"},
      {"D:\\日志.doc", "D:\\\\\\u26085?\\u24535?.doc"},            // no Windows-1251 form
      {"\xF0\x9F\x90\xBA.doc", "\\u-10179?\\u-9158?.doc"},        // U+1F43A as a surrogate pair
      {"a b", "a b"},
  };
  for (const auto& [path, shown] : cases) {
    EXPECT_EQ(BuildInfoLine(path, 305),
              "\\b\\cf1 " + Cp1251("Файл: ") + shown + Cp1251(" Строк: ") + "305 \\b0\\cf0\\par")
        << path;
  }
}

TEST(BuildRtfDocument, EmptyBodyIsHeaderInfoLineAndTrailer) {
  const ChannelSettings settings = Defaults();
  EXPECT_EQ(BuildRtfDocument("x", 0, "", settings), BuildRtfHeader(settings) + BuildInfoLine("x", 0) + "\\par }");
}

TEST(AppendEscapedRtf, EscapesOnlyBackslashAndBraces) {
  std::string out = ">";
  // Long enough to cross the 16-byte blocks of the fast scan.
  AppendEscapedRtf(out, "plain text with no specials at all, then {one} and \\two\\ at the end}");
  EXPECT_EQ(out, ">plain text with no specials at all, then \\{one\\} and \\\\two\\\\ at the end\\}");
  EXPECT_EQ(EscapedRtfSize("{\\}"), 6u);
}

}  // namespace
}  // namespace ravenlog
