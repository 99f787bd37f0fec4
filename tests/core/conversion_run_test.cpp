/*
 * Checks the conversion of a chat log into RTF: the joined entries, the line and failure counts,
 * and the exact sequence of progress values. A line starts with a code such as {52}, which selects
 * the channel and with it the prefix, the suffix and whether the line is shown. With N lines the
 * bar has the maximum 2N + 10 and moves in two passes, one over the lines and one while joining. A
 * line that does not start with a brace ends the run as a format failure, and the body then holds
 * a message and the entries before that line.
 */
#include "conversion/conversion_run.h"

#include <gtest/gtest.h>

#include <vector>

#include "conversion/rtf_document.h"
#include "test_support.h"

namespace ravenlog {
namespace {

using test::Cp1251;
using test::RecordingProgress;

using test::Defaults;

// For tests that look only at the result; those that check the bar keep their own
// RecordingProgress.
ConversionResult Convert(std::string_view log, const ChannelSettings& settings = Defaults()) {
  RecordingProgress progress;
  return ConvertLogBytes(log, settings, progress);
}

// Tests compare bodies with this value, and FormatFailureShowsTheMessageThenTheLinesBefore alone
// pins its wording.
const std::string kFailure = FormatFailureBody();

TEST(ConvertLogBytes, JoinsShownLinesWithTheirChannelsPrefixAndSuffix) {
  const ConversionResult result = Convert("{52}t1\r\n{49}t2\r\n{99}t3\r\n");
  // Code 99 belongs to no channel of its own and falls to the last colour, cf8, instead of being
  // an error.
  EXPECT_EQ(result.body, "\\par\\b\\cf1 t1 \\b0\\cf0\\par\\cf2 t2 \\cf0\\par\\cf8 t3 \\cf0");
  EXPECT_EQ(result.lineCount, 3u);
  EXPECT_FALSE(result.formatFailure);
}

TEST(ConvertLogBytes, ShortLinesAndTheUnexaminedCharacter) {
  // The code is what stands between the first and the fourth character, and the text starts at the
  // fifth. The blank after a colour command ends it in RTF: without that blank, the text 100 would
  // turn cf1 into cf1100.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{52}", "\\par\\b\\cf1  \\b0\\cf0"},                  // four characters: empty text
      {"{5", "\\par\\cf8  \\cf0"},                           // code "5": Other
      {"{", "\\par\\cf8  \\cf0"},                            // empty code: Other
      {"{52X", "\\par\\b\\cf1  \\b0\\cf0"},                  // the fourth character is not examined
      {"{52}100 gold", "\\par\\b\\cf1 100 gold \\b0\\cf0"},  // digits stay text, not colour
      {"{60}7", "\\par\\cf5 7 \\cf0"},
  };
  for (const auto& [log, body] : cases) EXPECT_EQ(Convert(log).body, body) << log;
}

TEST(ConvertLogBytes, MessageTextCannotChangeTheDocument) {
  // Another player's text: braces and backslashes are escaped, Cyrillic bytes kept as they are.
  const std::string text = Cp1251("} конец {\\par\\cf3 ха \\");
  const ConversionResult result = Convert("{49}" + text + "\r\n{52}next");
  EXPECT_EQ(result.body, "\\par\\cf2 \\} " + Cp1251("конец") + " \\{\\\\par\\\\cf3 " + Cp1251("ха") +
                             " \\\\ \\cf0\\par\\b\\cf1 next \\b0\\cf0");
}

TEST(ConvertLogBytes, HiddenChannelsCountButLeaveNoEntry) {
  // None of these flags is 1, the value with which a channel is shown, so each of them hides it.
  for (std::string_view flag : {"0", "2", "", "x"}) {
    ChannelSettings settings = Defaults();
    settings.at(ChannelIndex(Channel::GeneralChat), 0) = std::string(flag);
    RecordingProgress progress;
    const ConversionResult result = ConvertLogBytes("{49}a\r\n{52}b\r\n{49}c\r\n", settings, progress);
    EXPECT_EQ(result.body, "\\par\\b\\cf1 b \\b0\\cf0") << "flag '" << flag << "'";
    EXPECT_EQ(result.lineCount, 3u);
    // Hidden lines take their steps too: N is 3 here, so the bar ends at 7 and not at the 3 that
    // one shown line would give.
    EXPECT_EQ(progress.values.back(), 7.0f);  // 2N + 1
  }
}

TEST(ConvertLogBytes, LineEnds) {
  struct Case {
    std::string_view log;
    std::size_t lines;
    std::string_view body;
  };
  // Unlike in the settings file, a lone LF does not end a line here. An LF is swallowed only
  // directly after a CR.
  const Case cases[] = {
      {"", 0, ""},
      {"{52}a", 1, "\\par\\b\\cf1 a \\b0\\cf0"},            // no final line end
      {"{52}a\r", 1, "\\par\\b\\cf1 a \\b0\\cf0"},          // CR alone ends a line
      {"{52}a\r\n", 1, "\\par\\b\\cf1 a \\b0\\cf0"},        // no empty line after CR LF
      {"{52}a\nb\r\n", 1, "\\par\\b\\cf1 a\nb \\b0\\cf0"},  // LF alone is text
      {"{52}a\r{49}b", 2, "\\par\\b\\cf1 a \\b0\\cf0\\par\\cf2 b \\cf0"},
  };
  for (const Case& c : cases) {
    const ConversionResult result = Convert(c.log);
    EXPECT_EQ(result.lineCount, c.lines) << c.log;
    EXPECT_EQ(result.body, c.body) << c.log;
  }
}

TEST(ConvertLogBytes, BarValuesOfACompleteRun) {
  RecordingProgress progress;
  ConvertLogBytes("{52}a\r\n{49}b\r\n{67}c\r\n", Defaults(), progress);
  EXPECT_EQ(progress.maxima, std::vector<float>({16}));
  // Second pass 1..N, then the maximum, then the joining N+2..2N+1.
  EXPECT_EQ(progress.values, std::vector<float>({1, 2, 3, 16, 5, 6, 7}));
}

TEST(ConvertLogBytes, FormatFailureShowsTheMessageThenTheLinesBefore) {
  RecordingProgress progress;
  const ConversionResult result =
      ConvertLogBytes("{52}a\r\n{49}b\r\nold line\r\n{52}d\r\n{52}e\r\n", Defaults(), progress);
  EXPECT_TRUE(result.formatFailure);
  EXPECT_EQ(result.failedLine, 3u);
  EXPECT_EQ(result.lineCount, 5u);
  EXPECT_EQ(result.body, kFailure + "\\par\\b\\cf1 a \\b0\\cf0\\par\\cf2 b \\cf0");
  EXPECT_EQ(kFailure, "\\b\\cf2 " + Cp1251("СТАРЫЙ ИЛИ НЕИЗВЕСТНЫЙ ФОРМАТ ЛОГ-ФАЙЛА") +
                          " \\b0\\cf0\\par\\b\\cf2 " + Cp1251("не поддерживается") + " \\b0\\cf0");
  // 1..k-1, the maximum 2N+10, then k+1..2k-1.
  EXPECT_EQ(progress.values, std::vector<float>({1, 2, 20, 4, 5}));
}

TEST(ConvertLogBytes, FormatFailureCases) {
  struct Case {
    std::string_view log;
    std::size_t failedLine;
    std::string body;
  };
  const Case cases[] = {
      {"x{52}a", 1, kFailure},                                            // first line fails
      {"{52}a\r\n\r\n{52}b", 2, kFailure + "\\par\\b\\cf1 a \\b0\\cf0"},  // empty line
      {"{52}a\r\n\r\n", 2, kFailure + "\\par\\b\\cf1 a \\b0\\cf0"},       // empty last line
      {"{52}a\r\n\n{52}b", 2, kFailure + "\\par\\b\\cf1 a \\b0\\cf0"},    // line starting with LF
  };
  for (const Case& c : cases) {
    const ConversionResult result = Convert(c.log);
    EXPECT_TRUE(result.formatFailure) << c.log;
    EXPECT_EQ(result.failedLine, c.failedLine) << c.log;
    EXPECT_EQ(result.body, c.body) << c.log;
  }
}

TEST(ConvertLogBytes, FirstLineFailureMovesTheBarStraightToItsMaximum) {
  RecordingProgress progress(42);
  ConvertLogBytes("bad\r\n{52}a\r\n", Defaults(), progress);
  // With k = 1 both runs of steps, 1..k-1 and k+1..2k-1, are empty, which leaves only 2 * 2 + 10 =
  // 14.
  EXPECT_EQ(progress.values, std::vector<float>({14}));
}

TEST(ConvertLogBytes, ChunkBoundariesChangeNothing) {
  for (int lines : {99, 100, 101, 200}) {
    std::string log;
    std::string expected;
    for (int i = 1; i <= lines; ++i) {
      const std::string text = "line " + std::to_string(i);
      log += (i % 2 ? "{52}" : "{49}") + text + "\r\n";
      expected += i % 2 ? "\\par\\b\\cf1 " + text + " \\b0\\cf0" : "\\par\\cf2 " + text + " \\cf0";
    }
    RecordingProgress progress;
    const ConversionResult result = ConvertLogBytes(log, Defaults(), progress);
    EXPECT_EQ(result.body, expected) << lines;
    // N steps over the lines, one jump to the maximum and N steps of joining make 2N + 1 values.
    EXPECT_EQ(progress.values.size(), static_cast<std::size_t>(2 * lines + 1)) << lines;
    EXPECT_EQ(progress.values.back(), static_cast<float>(2 * lines + 1)) << lines;
  }
}

// Logs of tens of MB are worked on in parts by several threads; the result must be what one pass
// over the whole log gives, wherever the parts happen to begin.
TEST(ConvertLogBytes, LargeLogsGiveTheSameResultAsOnePass) {
  // The line ends repeat every 4 lines, the escaped text every 7 and the channel every 3, so the
  // combinations keep shifting against any place where a part begins. A part that begins between
  // CR and LF, or at the LF inside the text, must not produce an extra line.
  const std::string_view lineEnds[] = {"\r\n", "\r", "\r\n", "\r\n"};
  std::string log;
  std::string expected;
  std::vector<std::size_t> lineStart, entryStart;  // of every line in log and of its entry in expected
  std::size_t lines = 0;
  while (log.size() < (40u << 20)) {
    const bool special = lines % 7 == 0;
    const std::string number = std::to_string(lines);
    const std::string text = "line " + number + (special ? " {x}\\" : "") + "\nend";
    const std::string shown = "line " + number + (special ? " \\{x\\}\\\\" : "") + "\nend";
    const bool system = lines % 3 == 0;
    lineStart.push_back(log.size());
    entryStart.push_back(expected.size());
    log += (system ? "{52}" : "{67}") + text;
    log += lineEnds[lines % 4];
    expected += system ? "\\par\\b\\cf1 " + shown + " \\b0\\cf0" : "\\par\\cf4 " + shown + " \\cf0";
    ++lines;
  }
  RecordingProgress progress;
  const ConversionResult result = ConvertLogBytes(log, Defaults(), progress);
  EXPECT_EQ(result.lineCount, lines);
  EXPECT_FALSE(result.formatFailure);
  // Compared as a plain condition, because EXPECT_EQ would print both strings of tens of MB on a
  // mismatch.
  EXPECT_TRUE(result.body == expected);
  ASSERT_EQ(progress.values.size(), 2 * lines + 1);
  // Comparing floats exactly is sound here: a line takes at least 15 bytes, so 40 MB hold under
  // 2.8 million lines, and a float holds every integer up to 2 to the 24th, about 16.7 million.
  for (std::size_t j = 1; j <= lines; ++j) ASSERT_EQ(progress.values[j - 1], static_cast<float>(j));
  EXPECT_EQ(progress.values[lines], static_cast<float>(2 * lines + 10));
  EXPECT_EQ(progress.values.back(), static_cast<float>(2 * lines + 1));

  // A bad line late in the log: the message, then exactly the lines before it.
  const std::size_t bad = lines * 3 / 4;
  std::string broken = log;
  // Overwriting the brace keeps the length, so the offsets in lineStart and entryStart stay valid.
  broken[lineStart[bad]] = '#';
  const ConversionResult failed = ConvertLogBytes(broken, Defaults(), progress);
  ASSERT_TRUE(failed.formatFailure);
  EXPECT_EQ(failed.lineCount, lines);
  EXPECT_EQ(failed.failedLine, bad + 1);
  // entryStart[bad] is where the bad line's entry would begin, so the prefix holds exactly the
  // entries before it.
  EXPECT_TRUE(failed.body == kFailure + expected.substr(0, entryStart[bad]));
}

TEST(ConvertLogFile, WrapsTheBodyInTheDocument) {
  test::TempDir dir;
  const auto file = dir.path() / "chat.doc";
  test::WriteFile(file, "{52}a\r\n{49}b\r\n");
  ChannelSettings settings = Defaults();
  RecordingProgress progress;
  // The path shown in the heading is passed apart from the one that is opened, and its backslashes
  // come out doubled in the RTF.
  const LogDocument document = ConvertLogFile(file, "C:\\logs\\chat.doc", settings, progress);
  ASSERT_FALSE(document.readFailure);
  EXPECT_EQ(document.lineCount, 2u);
  std::string colours;
  // The colour table opens with an empty entry, so row 0 is cf1 and row 7 is cf8.
  for (int row = 0; row < kChannelCount; ++row) colours += "\\red0\\green0\\blue0;";
  EXPECT_EQ(std::string_view(document.rtf),
            "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}"
            "{\\f1\\fnil\\fcharset204 MS Sans Serif;}}{\\colortbl ;" +
                colours + "}\\viewkind4\\uc1\\pard\\cf1\\lang1049\\f0\\fs24\\b\\cf1 " + Cp1251("Файл: ") +
                "C:\\\\logs\\\\chat.doc" + Cp1251(" Строк: ") +
                "2 \\b0\\cf0\\par\\par\\b\\cf1 a \\b0\\cf0\\par\\cf2 b \\cf0\\par }");
  EXPECT_EQ(progress.values, std::vector<float>({1, 2, 14, 4, 5}));  // 1..N, 2N + 10, N + 2..2N + 1
}

TEST(ConvertLogFile, AnUnreadableLogShowsTheReasonInsideTheDocument) {
  test::TempDir dir;
  const std::pair<std::filesystem::path, std::string_view> cases[] = {
      {dir.path() / "missing.doc", "файл или папка не найдены"},
      {dir.path(), "это папка, а не файл"},
  };
  for (const auto& [path, reason] : cases) {
    RecordingProgress progress(5);
    const LogDocument document = ConvertLogFile(path, path.string(), Defaults(), progress);
    ASSERT_TRUE(document.readFailure) << path;
    EXPECT_EQ(document.readFailure->reason, reason);
    const std::string_view rtf = document.rtf;
    EXPECT_NE(rtf.find(Cp1251("НЕ УДАЛОСЬ ПРОЧИТАТЬ ЛОГ-ФАЙЛ")), std::string::npos);
    // The reason is UTF-8 in readFailure but Cp1251 in the document, so it is converted before the
    // search.
    EXPECT_NE(rtf.find(Cp1251(reason)), std::string::npos);
    EXPECT_TRUE(rtf.starts_with("{\\rtf1") && rtf.ends_with("\\par }"));
    EXPECT_TRUE(progress.values.empty());  // the bar keeps what it showed
  }
}

}  // namespace
}  // namespace ravenlog
