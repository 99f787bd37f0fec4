/*
 * Runs the built converter as a separate process and checks its exit code, standard output and
 * standard error. Exit code 0 comes with the document on standard output, 1 means that the log or
 * the settings could not be read, and 2 means wrong usage. On failure the output has to stay
 * empty, so that a caller never takes a partial document for a result.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "conversion/conversion_run.h"
#include "conversion/rtf_document.h"
#include "settings/colour_file.h"
#include "test_support.h"

namespace ravenlog {
namespace {

using test::Outcome;

// The arguments go into the command line unquoted, so one string can hold several of them, as "a
// b" does below. A path with a blank would be split in the same way.
Outcome RunTool(const test::TempDir& dir, const std::string& arguments) {
  return test::RunCommand(dir, std::string(RAVENLOG_CONVERT) + " " + arguments);
}

TEST(ConvertTool, WritesTheDocumentTheWindowShows) {
  test::TempDir dir;
  const auto log = dir.path() / "chat.doc";
  test::WriteFile(log, "{52}a\r\n{49}b{c}\r\n");
  const Outcome outcome = RunTool(dir, log.string());
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  ChannelSettings settings;
  settings.setDefaults();
  NullProgress progress;
  // The heading contains the path, so the library call must be given the same path text as the
  // tool.
  EXPECT_EQ(outcome.out, ConvertLogFile(log, log.string(), settings, progress).rtf);
}

TEST(ConvertTool, ProgressAndSettingsFile) {
  test::TempDir dir;
  const auto log = dir.path() / "chat.doc";
  test::WriteFile(log, "{52}a\r\n{49}b\r\n");
  const auto ini = dir.path() / "mine.ini";
  test::WriteFile(ini, "255\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n");  // channel 1 hidden
  const Outcome outcome = RunTool(dir, "--progress --settings " + ini.string() + " " + log.string());
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  // These are the values ConvertLogFile gives for two lines: the maximum is 2 * 2 + 10 = 14, and
  // the hidden second line takes its steps as well.
  EXPECT_EQ(outcome.err, "max 14\nvalue 1\nvalue 2\nvalue 14\nvalue 4\nvalue 5\n");
  EXPECT_NE(outcome.out.find("\\red255\\green0\\blue0;"), std::string::npos);
  EXPECT_EQ(outcome.out.find("\\cf2 b"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "color.ini"));  // never creates settings
}

TEST(ConvertTool, ErrorsAndUsage) {
  test::TempDir dir;
  const Outcome missing = RunTool(dir, (dir.path() / "none.doc").string());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.out.empty());
  EXPECT_NE(missing.err.find("none.doc"), std::string::npos);
  EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;

  // In turn: no file, an unknown option, two files, and an option without its value.
  for (const char* bad : {"", "--bogus x", "a b", "--settings"}) {
    const Outcome usage = RunTool(dir, bad);
    EXPECT_EQ(usage.exitCode, 2) << bad;
    EXPECT_NE(usage.err.find("usage:"), std::string::npos) << bad;
  }
}

// A named pipe or a device is refused at once instead of waiting for a writer or reading for ever;
// `timeout` turns a hang into exit code 124.
TEST(ConvertTool, PipesAndDevicesEndAtOnce) {
  test::TempDir dir;
  const auto fifo = test::MakePipe(dir, "pipe.doc");
  ASSERT_FALSE(fifo.empty());
  for (const std::string& file : {fifo.string(), test::EndlessDevice().string()}) {
    const Outcome outcome =
        test::RunCommand(dir, test::WithTimeout(10, std::string(RAVENLOG_CONVERT) + " " + file));
    EXPECT_EQ(outcome.exitCode, 1) << file;
    EXPECT_NE(outcome.err.find("not a regular file"), std::string::npos) << outcome.err;
    EXPECT_TRUE(outcome.out.empty()) << file;
  }
}

// Out of memory is a message and exit code 1, not an abort. The address space is limited below the
// size of a sparse 3 GB log, which costs no disk.
TEST(ConvertTool, OutOfMemoryIsAnErrorNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "skipped: AddressSanitizer reserves more address space than any ulimit -v allows";
#elif defined(_WIN32)
  GTEST_SKIP() << "skipped: Windows has no ulimit -v for one command";
#else
  test::TempDir dir;
  const auto log = dir.path() / "huge.doc";
  test::WriteFile(log, "");
  std::filesystem::resize_file(log, 3ull << 30);
  const Outcome outcome =
      test::RunCommand(dir, "ulimit -v 2000000; " + std::string(RAVENLOG_CONVERT) + " " + log.string());
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_NE(outcome.err.find("Cannot allocate memory"), std::string::npos) << outcome.err;
  EXPECT_TRUE(outcome.out.empty());
#endif
}

TEST(ConvertTool, ASettingsPipeIsRefusedAtOnce) {
  test::TempDir dir;
  const auto log = dir.path() / "chat.doc";
  test::WriteFile(log, "{52}a\r\n");
  const auto fifo = test::MakePipe(dir, "colours.fifo");
  ASSERT_FALSE(fifo.empty());
  // No one ever writes to the pipe: waiting for it would end only with timeout's 124.
  const Outcome outcome = test::RunCommand(
      dir,
      test::WithTimeout(10, std::string(RAVENLOG_CONVERT) + " --settings " + fifo.string() + " " + log.string()));
  // The log itself is readable, so the failure can only come from the settings.
  EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
  EXPECT_TRUE(outcome.out.empty());
  EXPECT_NE(outcome.err.find("Не удалось прочитать «" + fifo.string() + "»: это не обычный файл"),
            std::string::npos)
      << outcome.err;
}

}  // namespace
}  // namespace ravenlog
