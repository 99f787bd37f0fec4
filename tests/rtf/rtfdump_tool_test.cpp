#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/core/test_support.h"

namespace {

using ravenlog::test::Outcome;

Outcome RunDump(const ravenlog::test::TempDir& dir, const std::string& arguments) {
  return ravenlog::test::RunCommand(dir, std::string(RAVENLOG_RTFDUMP) + " " + arguments);
}

const std::string kDocument = ravenlog::test::Cp1251(
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}\\viewkind4\\uc1\\pard\\f0\\fs24"
    "\\b\\cf1 Файл: x \\b0\\cf0\\par\\par\\cf2 синий \\cf0 обычный\\par }");

TEST(RtfDumpTool, PrintsOneParagraphALine) {
  ravenlog::test::TempDir dir;
  ravenlog::test::WriteFile(dir.path() / "doc.rtf", kDocument);
  const Outcome outcome = RunDump(dir, (dir.path() / "doc.rtf").string());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "Файл: x \n\nсиний обычный\n");
}

TEST(RtfDumpTool, RunsShowColourAndWeight) {
  ravenlog::test::TempDir dir;
  ravenlog::test::WriteFile(dir.path() / "doc.rtf", kDocument);
  const Outcome outcome = RunDump(dir, "--runs " + (dir.path() / "doc.rtf").string());
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "1\t#ff0000\tb\tMS Sans Serif\t24\tФайл: x \n"
            "2\n"
            "3\t#0080ff\t-\tMS Sans Serif\t24\tсиний \n"
            "3\tdefault\t-\tMS Sans Serif\t24\tобычный\n");
}

TEST(RtfDumpTool, AnyReadableBytesAreADocument) {
  ravenlog::test::TempDir dir;
  ravenlog::test::WriteFile(dir.path() / "junk.rtf", std::string("}}{\\\0\\bin99 x", 13));
  ravenlog::test::WriteFile(dir.path() / "empty.rtf", "");
  EXPECT_EQ(RunDump(dir, (dir.path() / "junk.rtf").string()).exitCode, 0);
  const Outcome empty = RunDump(dir, (dir.path() / "empty.rtf").string());
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out, "");
}

TEST(RtfDumpTool, UnreadableFileNamesTheFileAndTheReason) {
  ravenlog::test::TempDir dir;
  const std::string missing = (dir.path() / "missing.rtf").string();
  const Outcome gone = RunDump(dir, missing);
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_NE(gone.err.find(missing), std::string::npos) << gone.err;
  EXPECT_NE(gone.err.find("No such file or directory"), std::string::npos) << gone.err;
  const Outcome folder = RunDump(dir, dir.path().string());
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_NE(folder.err.find("Is a directory"), std::string::npos) << folder.err;
}

TEST(RtfDumpTool, BadArgumentsGiveTheUsage) {
  ravenlog::test::TempDir dir;
  // "-" is no file and does not mean standard input either: that could be endless.
  for (const std::string args : {"", "--bogus x.rtf", "a.rtf b.rtf", "-", "--runs -", "- x.rtf"}) {
    const Outcome outcome = RunDump(dir, args);
    EXPECT_EQ(outcome.exitCode, 2) << args;
    EXPECT_NE(outcome.err.find("usage: ravenlog-rtfdump FILE [--runs]"), std::string::npos) << args;
  }
}

std::string Repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(RtfDumpTool, AFailedWriteIsAnError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ravenlog::test::TempDir dir;
  ravenlog::test::WriteFile(dir.path() / "small.rtf", kDocument);
  // Output far beyond the stream's buffer: written at once, not at the flush.
  ravenlog::test::WriteFile(dir.path() / "large.rtf",
                            "{\\rtf1 " + Repeat("a line of some length\\par ", 100000) + "}");
  for (const char* name : {"small.rtf", "large.rtf"}) {
    for (const char* flags : {"", "--runs "}) {
      const std::string args = flags + (dir.path() / name).string();
      const Outcome outcome = RunDump(dir, args + " >/dev/full");
      EXPECT_EQ(outcome.exitCode, 1) << args;
      EXPECT_EQ(outcome.err,
                "ravenlog-rtfdump: cannot write the text to standard output: No space left on device\n")
          << args;
    }
  }
}

// Documents too large for the memory the tool is given: a message and exit 1, not an abort. Each
// case runs out at another step: the file's bytes, the document, the output. The files stay
// below 16 MiB, which is read on the caller's thread: starting the threads that read a larger
// file in parts can fail under the limit in another way.
TEST(RtfDumpTool, OutOfMemoryIsAMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "ulimit -v cannot limit a process under AddressSanitizer, which reserves terabytes";
#elif defined(_WIN32)
  GTEST_SKIP() << "Windows has no ulimit -v for one command";
#else
  struct Case {
    const char* name;
    std::string rtf;
    const char* args;
    int limitKb;  // the tool itself starts in about 6 MB
    int exitCode;
  };
  const std::string manyEmptyParagraphs = "{\\rtf1 " + Repeat("\\par", 3750000) + "}";  // 15 MB
  const Case cases[] = {
      {"TheFile", manyEmptyParagraphs, "", 12000, 1},
      {"TheDocument", manyEmptyParagraphs, "", 40000, 1},
      // 3 MB, half a million runs; each line of the output names the font: 135 MB of output, which
      // is written as it comes and so fits in far less.
      {"TheOutputIsWrittenAsItComes",
       "{\\rtf1{\\fonttbl{\\f0 " + std::string(250, 'F') + ";}}\\f0 " + Repeat("x\\par ", 500000) + "}", "--runs ",
       100000, 0},
  };
  ravenlog::test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (dir.path() / "big.rtf").string();
    ravenlog::test::WriteFile(file, c.rtf);
    const Outcome outcome =
        ravenlog::test::RunCommand(dir, "ulimit -v " + std::to_string(c.limitKb) + " && " + RAVENLOG_RTFDUMP +
                                            " " + c.args + file + " >/dev/null");
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    if (c.exitCode == 0) continue;
    EXPECT_EQ(outcome.err.rfind("ravenlog-rtfdump: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(file), std::string::npos) << outcome.err;
  }
#endif
}

// Neither a device nor a pipe is read: either could be endless or wait for a writer forever.
TEST(RtfDumpTool, DevicesAndPipesAreRefusedAtOnce) {
  ravenlog::test::TempDir dir;
  const std::string pipe = ravenlog::test::MakePipe(dir, "pipe.rtf").string();
  ASSERT_FALSE(pipe.empty());
  for (const std::string& file : {ravenlog::test::EndlessDevice().string(), pipe}) {
    const Outcome outcome = ravenlog::test::RunCommand(
        dir, ravenlog::test::WithTimeout(10, std::string(RAVENLOG_RTFDUMP) + " " + file));
    EXPECT_NE(outcome.exitCode, 124) << file << ": still reading after 10 seconds";
    EXPECT_EQ(outcome.exitCode, 1) << file;
    EXPECT_EQ(outcome.out, "") << file;
    EXPECT_NE(outcome.err.find("ravenlog-rtfdump: cannot read '" + file + "'"), std::string::npos) << outcome.err;
  }
}

}  // namespace
