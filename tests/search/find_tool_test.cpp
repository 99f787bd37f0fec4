/*
 * Runs the search tool as a separate process on a sample log and compares its exit code, standard
 * output and standard error with fixed expectations. Each run of the tool goes through RunFind,
 * which takes the arguments as one piece of command line, so a test can add quoting or a
 * redirection to it. The exit codes follow one scheme: 0 when something is found, 1 when nothing
 * is, 2 for trouble, with the reason on standard error.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/core/test_support.h"

namespace ravenlog {
namespace {

using test::Outcome;

const std::string kLog = std::string(RAVENLOG_TEST_DATA_DIR) + "/logs/channels.doc";

// The arguments are joined to the command as they stand, so a caller must quote an empty argument
// or one with blanks or shell characters.
Outcome RunFind(const test::TempDir& dir, const std::string& arguments) {
  return test::RunCommand(dir, std::string(RAVENLOG_FIND) + " " + arguments);
}

struct ToolCase {
  std::string arguments;
  int exitCode;
  std::string out;
};

TEST(FindTool, PrintsTheMatchingParagraphsWithTheirNumbers) {
  test::TempDir dir;
  // The same document as RTF: found the same way.
  const std::string rtf = (dir.path() / "doc.rtf").string();
  // The converter writes the RTF to standard output, so the redirection makes the file. Without
  // that file the RTF cases below would fail for the wrong reason, hence the ASSERT.
  const Outcome converted = test::RunCommand(dir, std::string(RAVENLOG_CONVERT) + " " + kLog + " > " + rtf);
  ASSERT_EQ(converted.exitCode, 0) << converted.err;
  const std::string sale = "6: Продам кольцо ворона, 40 золота \n";
  const std::string gold = "10: Вы получили 5 золота \n";
  // Both lines hold "золота", so "--word золот" finds nothing, while "золот\\w*" takes in the rest
  // of the word. Finding nothing prints nothing, except with --count, which prints 0. After "--"
  // the "---" is a pattern, not an option.
  const ToolCase cases[] = {
      {"золот " + kLog, 0, sale + gold},
      {"золот " + rtf, 0, sale + gold},
      {"--count ЗОЛОТ " + kLog, 0, "2\n"},
      {"--case --count ЗОЛОТ " + kLog, 1, "0\n"},
      {"--count Файл " + rtf, 0, "1\n"},
      {"--word золот " + kLog, 1, ""},
      {"--word --regex " + test::Quoted("золот\\w*") + " " + kLog, 0, sale + gold},
      {"--regex --case " + test::Quoted("Вы \\S+ \\d+ з") + " " + rtf, 0, gold},
      {"-- --- " + kLog, 1, ""},
      {test::Quoted("") + " " + kLog, 1, ""},
  };
  for (const ToolCase& c : cases) {
    const Outcome outcome = RunFind(dir, c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << c.arguments;
    // Finding nothing is exit code 1 but no error, so standard error stays empty in those cases
    // too.
    EXPECT_EQ(outcome.err, "") << c.arguments;
  }
}

// A log is converted with the settings ravenlog-convert would use: here one that hides channel 1.
TEST(FindTool, ConvertsALogWithTheGivenSettings) {
  test::TempDir dir;
  const auto ini = dir.path() / "mine.ini";
  test::WriteFile(ini, "255\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n");
  // The control run: it counts 1 without the settings, so the 0 below can only come from them.
  EXPECT_EQ(RunFind(dir, "--count Алдар " + kLog).out, "1\n");
  const Outcome hidden = RunFind(dir, "--count --settings " + ini.string() + " Алдар " + kLog);
  EXPECT_EQ(hidden.exitCode, 1) << hidden.err;
  EXPECT_EQ(hidden.out, "0\n");
}

TEST(FindTool, TroubleIsExitCodeTwoWithTheReason) {
  test::TempDir dir;
  const Outcome invalid = RunFind(dir, "--regex " + test::Quoted("(золото") + " " + kLog);
  EXPECT_EQ(invalid.exitCode, 2);
  EXPECT_TRUE(invalid.out.empty());
  EXPECT_NE(invalid.err.find("missing )"), std::string::npos) << invalid.err;

  const Outcome missing = RunFind(dir, "x " + (dir.path() / "none.doc").string());
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("none.doc"), std::string::npos) << missing.err;

#ifndef _WIN32
  // Writing to /dev/full fails as on a full disk. The pattern does match, so exit code 2 shows
  // that a failed write outranks a successful search.
  const Outcome full = RunFind(dir, "золот " + kLog + " > /dev/full");
  EXPECT_EQ(full.exitCode, 2);
  EXPECT_NE(full.err.find("cannot write"), std::string::npos) << full.err;
#endif

  // In order: no arguments, a pattern without a file, an unknown option, one argument too many, an
  // option without its value, and an empty file name.
  for (const std::string& bad : {std::string(), std::string("x"), std::string("--bogus x y"), std::string("a b c"),
                                 std::string("--settings"), "x " + test::Quoted("")}) {
    const Outcome usage = RunFind(dir, bad);
    EXPECT_EQ(usage.exitCode, 2) << bad;
    EXPECT_NE(usage.err.find("usage:"), std::string::npos) << bad;
  }
}

}  // namespace
}  // namespace ravenlog
