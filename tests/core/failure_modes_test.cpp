// What a conversion does when the system fails it: no memory, no threads, a file that is no
// regular file. Each ends with a document that says why, or the same document as without the
// failure; none ends the process.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "common/byte_buffer.h"
#include "common/parallel.h"
#include "conversion/conversion_run.h"
#include "conversion/rtf_document.h"
#include "test_support.h"

namespace ravenlog {
namespace {

using test::Cp1251;

using test::Defaults;

// A log of `lines` lines of a few channels, about 60 bytes a line.
std::string Log(std::size_t lines) {
  std::string log;
  log.reserve(lines * 60);
  const char* codes[] = {"52", "49", "50", "67", "55", "99"};
  for (std::size_t i = 0; i < lines; ++i) {
    log += '{';
    log += codes[i % 6];
    log += " [18:00:00] Player" + std::to_string(i) + ": selling {sword} \\ 40 gold\r\n";
  }
  return log;
}

LogDocument ConvertFile(const std::filesystem::path& file) {
  NullProgress progress;
  return ConvertLogFile(file, file.string(), Defaults(), progress);
}

enum class Target { WrittenLog, Device, NamedPipe };

struct FailureCase {
  const char* name;
  std::size_t logLines;                                             // the log written beside the test, 0 for none
  std::function<std::shared_ptr<void>(std::size_t logBytes)> fail;  // the failure, for as long as it is held
  Target target;                                                    // what is read
  std::optional<std::error_code> code;  // the failure reported; nothing: the normal document
};

TEST(FailureModes, EachEndsWithADocumentThatSaysWhy) {
  const FailureCase cases[] = {
      {"no thread can start", 400000, [](std::size_t) { return std::make_shared<ScopedThreadLimitForTesting>(0); },
       Target::WrittenLog, std::nullopt},
      {"one thread can start", 400000,
       [](std::size_t) { return std::make_shared<ScopedThreadLimitForTesting>(1); }, Target::WrittenLog,
       std::nullopt},
      {"no memory to read the log", 20000,
       [](std::size_t) { return std::make_shared<ScopedByteBufferLimitForTesting>(64 << 10); }, Target::WrittenLog,
       std::make_error_code(std::errc::not_enough_memory)},
      // Enough to hold the log, too little for the document made of it.
      {"no memory to convert it", 20000,
       [](std::size_t logBytes) { return std::make_shared<ScopedByteBufferLimitForTesting>(logBytes + 1); },
       Target::WrittenLog, std::make_error_code(std::errc::not_enough_memory)},
      {"a device", 0, nullptr, Target::Device, MakeErrorCode(FileErrc::NotRegularFile)},
      {"a named pipe", 0, nullptr, Target::NamedPipe, MakeErrorCode(FileErrc::NotRegularFile)},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::filesystem::path file = dir.path() / "log.doc";
    const std::string log = Log(c.logLines);
    if (c.logLines > 0) test::WriteFile(file, log);
    if (c.target == Target::Device) file = test::EndlessDevice();
    if (c.target == Target::NamedPipe) {
      file = test::MakePipe(dir, "pipe");
      ASSERT_FALSE(file.empty());
    }
    const LogDocument expected = c.code ? LogDocument{} : ConvertFile(file);
    LogDocument document;
    {
      const std::shared_ptr<void> failing = c.fail ? c.fail(log.size()) : nullptr;
      document = ConvertFile(file);
    }
    if (!c.code) {
      EXPECT_FALSE(document.readFailure);
      EXPECT_EQ(document.lineCount, c.logLines);
      EXPECT_TRUE(document.rtf.view() == expected.rtf.view());
      continue;
    }
    ASSERT_TRUE(document.readFailure);
    EXPECT_EQ(document.readFailure->code, *c.code);
    EXPECT_EQ(document.lineCount, 0u);
    EXPECT_EQ(document.rtf.view(),
              BuildRtfDocument(file.string(), 0, ReadFailureBody(document.readFailure->reason), Defaults()));
  }
}

}  // namespace
}  // namespace ravenlog
