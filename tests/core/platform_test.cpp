// Files, paths and standard output as the system gives them: a Cyrillic folder, a name no
// Windows code page holds, a path longer than Windows' old limit, a log the game holds open, and a
// color.ini that cannot be replaced.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "common/file_errors.h"
#include "common/file_read.h"
#include "conversion/conversion_run.h"
#include "settings/colour_file.h"
#include "test_support.h"

namespace ravenlog {
namespace {

const std::string kLog = test::Cp1251("{52 первая\r\n{49 вторая\r\n");

std::array<RowState, kChannelCount> Rows() {
  std::array<RowState, kChannelCount> rows{};
  for (int r = 0; r < kChannelCount; ++r) rows[r] = {Colour{static_cast<std::uint8_t>(r), 2, 3}, true};
  return rows;
}

// The path as the Windows calls need it to write there whatever its length: with \\?\ before it.
std::filesystem::path Writable(const std::filesystem::path& path) {
#if defined(_WIN32)
  std::wstring wide = std::filesystem::absolute(path).lexically_normal().wstring();
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return LR"(\\?\)" + wide;
#else
  return path;
#endif
}

struct PathCase {
  const char* name;
  std::string folder;  // UTF-8, under the test's folder
};

std::string LongFolder() {
  std::string folder;
  while (folder.size() < 300) folder += "очень-длинная-папка-логов/";  // 26 characters a level
  folder.pop_back();
  return folder;
}

const PathCase kPathCases[] = {
    {"a Cyrillic folder and name", "Логи игры"},
    {"a name outside Windows-1251", "ログ Ωμέγα"},
    {"a path over 260 characters", LongFolder()},
};

TEST(PlatformPaths, LogsAndColourFilesWhereverThePathLeads) {
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.name);
    const test::TempDir dir;
    const std::filesystem::path folder = dir.path() / PathFromUtf8(c.folder);
    const std::filesystem::path log = folder / PathFromUtf8("чат ログ.doc");
    std::filesystem::create_directories(Writable(folder));
    test::WriteFile(Writable(log), kLog);

    // Read through the path as it stands, without the prefix.
    ByteBuffer bytes;
    ASSERT_FALSE(ReadWholeFile(log, bytes));
    EXPECT_EQ(bytes.view(), kLog);
    NullProgress progress;
    const LogDocument document = ConvertLogFile(log, PathUtf8(log), test::Defaults(), progress);
    EXPECT_FALSE(document.readFailure);
    EXPECT_EQ(document.lineCount, 2u);

    // color.ini is created, saved and read back there.
    ChannelSettings settings = test::Defaults();
    ASSERT_FALSE(LoadChannelSettings(settings, folder));
    ASSERT_FALSE(SaveChannelSettings(settings, folder, Rows()));
    ChannelSettings read = test::Defaults();
    ASSERT_FALSE(LoadChannelSettings(read, folder));
    EXPECT_EQ(read.at(7, 1), "7");

    // The tool takes the name from its command line, and names the log in UTF-8.
    const test::Outcome outcome =
        test::RunCommand(dir, std::string(RAVENLOG_CONVERT) + " \"" + PathUtf8(log) + "\"");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, ConvertLogFile(log, PathUtf8(log), test::Defaults(), progress).rtf.view());
  }
}

// A failure names the file in UTF-8 too.
TEST(PlatformPaths, AMissingFileIsNamedInUtf8) {
  const test::TempDir dir;
  const std::filesystem::path missing = dir.path() / PathFromUtf8("Логи ログ") / "нет.doc";
  ByteBuffer bytes;
  const auto failure = ReadWholeFile(missing, bytes);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->reason, "файл или папка не найдены");
  const test::Outcome outcome =
      test::RunCommand(dir, std::string(RAVENLOG_CONVERT) + " \"" + PathUtf8(missing) + "\"");
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("cannot read '" + PathUtf8(missing) + "': No such file or directory"),
            std::string::npos)
      << outcome.err;
}

// Standard output is binary: the document's lone LFs stay LFs, and no CR comes in.
TEST(PlatformStdout, ToolsWriteTheirBytesUnchanged) {
  const test::TempDir dir;
  const auto log = dir.path() / "chat.doc";
  test::WriteFile(log, kLog + "{52 \n{52 \r\r\n");
  NullProgress progress;
  const std::string rtf(ConvertLogFile(log, PathUtf8(log), test::Defaults(), progress).rtf.view());
  ASSERT_NE(rtf.find('\n'), std::string::npos);
  const test::Outcome converted = test::RunCommand(dir, std::string(RAVENLOG_CONVERT) + " " + log.string());
  ASSERT_EQ(converted.exitCode, 0) << converted.err;
  EXPECT_EQ(std::count(converted.out.begin(), converted.out.end(), '\r'),
            std::count(rtf.begin(), rtf.end(), '\r'));
  EXPECT_EQ(converted.out, rtf);

  const auto doc = dir.path() / "doc.rtf";
  test::WriteFile(doc, rtf);
  const test::Outcome dumped = test::RunCommand(dir, std::string(RAVENLOG_RTFDUMP) + " " + doc.string());
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("вторая \n"), std::string::npos) << dumped.out;
  EXPECT_EQ(dumped.out.find('\r'), std::string::npos);
}

// A handle that writes to the file, kept open while the log is read, as the game keeps its log.
class WriterHandle {
 public:
  explicit WriterHandle(const std::filesystem::path& path) {
#if defined(_WIN32)
    // The game's way: others may read, but neither write nor delete.
    handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) SetFilePointer(handle_, 0, nullptr, FILE_END);
#else
    out_.open(path, std::ios::binary | std::ios::app);
#endif
  }
  ~WriterHandle() {
#if defined(_WIN32)
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#endif
  }
  WriterHandle(const WriterHandle&) = delete;
  WriterHandle& operator=(const WriterHandle&) = delete;

  bool isOpen() const {
#if defined(_WIN32)
    return handle_ != INVALID_HANDLE_VALUE;
#else
    return out_.is_open();
#endif
  }
  void write(const std::string& bytes) {
#if defined(_WIN32)
    DWORD written = 0;
    WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    FlushFileBuffers(handle_);
#else
    out_ << bytes << std::flush;
#endif
  }

 private:
#if defined(_WIN32)
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  std::ofstream out_;
#endif
};

TEST(PlatformFiles, ALogIsReadWhileTheGameHoldsItOpenForWriting) {
  const test::TempDir dir;
  const auto log = dir.path() / "chat.doc";
  WriterHandle game(log);
  ASSERT_TRUE(game.isOpen());
  game.write(test::Cp1251("{52 первая\r\n"));
  ByteBuffer bytes;
  ASSERT_FALSE(ReadWholeFile(log, bytes));
  EXPECT_EQ(bytes.view(), test::Cp1251("{52 первая\r\n"));
  game.write(test::Cp1251("{49 вторая\r\n"));
  ASSERT_FALSE(ReadWholeFile(log, bytes));
  EXPECT_EQ(bytes.view(), kLog);
  NullProgress progress;
  EXPECT_EQ(ConvertLogFile(log, PathUtf8(log), test::Defaults(), progress).lineCount, 2u);
}

#if defined(_WIN32)
// A color.ini that cannot be replaced, read-only or held by another program that shares no
// deletion: a clear error, the old file as it was, no new file left beside it.
TEST(PlatformFiles, ASaveThatCannotReplaceColourIniKeepsTheOldFile) {
  const std::string old = "9\r\n9\r\n9\r\n0\r\n";
  const struct {
    const char* name;
    bool readOnly;
  } cases[] = {{"read-only", true}, {"open elsewhere", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir dir;
    const auto ini = ColourFilePath(dir.path());
    test::WriteFile(ini, old);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.readOnly) {
      ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    } else {
      held = CreateFileW(ini.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    ChannelSettings settings = test::Defaults();
    const auto error = SaveChannelSettings(settings, dir.path(), Rows());
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message.rfind("Не удалось сохранить «" + PathUtf8(ini) + "»: ", 0), 0u) << error->message;
    EXPECT_EQ(test::ReadFile(ini), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

// Reasons the Linux build has no words of its own for come from Windows, in Russian where
// Windows has them.
TEST(PlatformErrors, WindowsWordsTheReasonsItKnows) {
  const struct {
    DWORD code;
    const char* reason;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "файл или папка не найдены"},
      {ERROR_PATH_NOT_FOUND, "файл или папка не найдены"},
      {ERROR_ACCESS_DENIED, "нет доступа"},
      {ERROR_SHARING_VIOLATION, "файл занят другой программой"},
      {ERROR_DISK_FULL, "на диске нет места"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RussianReason({static_cast<int>(c.code), std::system_category()}), c.reason) << c.code;
  }
  // One with no words of ours: the system's message, one line, no stop at its end.
  const std::string reason = RussianReason({ERROR_INVALID_HANDLE, std::system_category()});
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(reason.find("системная ошибка"), std::string::npos) << reason;
  EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
  EXPECT_NE(reason.back(), '.') << reason;
}
#endif

}  // namespace
}  // namespace ravenlog
